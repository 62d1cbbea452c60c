// FileTags: cutting the old tags off the end of the file and appending the
// store as a new tag.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/byte_file.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_access.h"
#include "tags/file_tags.h"
#include "tags/id3v1_block.h"
#include "tags/no_throw.h"

namespace orvane::tags {

using platform::kSeekBegin;
using platform::kSeekEnd;

namespace {

constexpr int32_t kFieldTextUnits = 256;  // 255 characters and a terminator

// The slots in ascending order of encoded size, and each slot's size. Items
// of equal size may come in any order. Throws std::bad_alloc.
void SortedOrder(const std::unique_ptr<TagItem>* items, int32_t count, int32_t* order,
                 int64_t* sizes) {
  for (int32_t i = 0; i < count; ++i) {
    sizes[i] = EncodedSize(items[i]->name(), items[i]->valueSize());
    order[i] = i;
  }
  std::sort(order, order + count, [&](int32_t a, int32_t b) { return sizes[a] < sizes[b]; });
}

// Puts the slots into the given order; moves pointers only, so cannot fail.
void ApplyOrder(std::unique_ptr<TagItem>* items, int32_t count, const int32_t* order) {
  std::unique_ptr<TagItem> sorted[kMaxItems];
  for (int32_t i = 0; i < count; ++i) sorted[i] = std::move(items[order[i]]);
  for (int32_t i = 0; i < count; ++i) items[i] = std::move(sorted[i]);
}

}  // namespace

int32_t FileTags::CutEnd(int32_t size, int64_t extent) {
  // A footer may claim an extent that gives no cut position inside the file;
  // truncating there would cut nothing (and find the same footer forever) or
  // lengthen the file.
  if (extent <= 0 || extent > size) return 0;
  return CutAt(static_cast<int32_t>(size - extent)) ? 1 : -1;
}

bool FileTags::CutAt(int32_t position) {
  if (position < 0) return false;
  file_->Seek(position, kSeekBegin);
  if (file_->Tell() != position) return false;  // the seek did not land
  return file_->Truncate() == 0;
}

int32_t FileTags::Strip(bool rescan) {
  if (SizeUnknown()) return -1;
  bool failed = false;
  {
    PositionKeeper keeper(file_);
    for (;;) {
      const int32_t size = file_->Size();
      const TailTag tag = FindTailTag(size);
      if (tag.kind != TailTag::kId3v1 && tag.kind != TailTag::kApe) break;
      const int32_t cut = CutEnd(size, tag.bytes);
      failed = cut < 0;
      if (cut <= 0) break;
    }
  }
  if (rescan && !failed) Scan();
  return failed ? -1 : 0;
}

int32_t FileTags::Commit(bool asId3v1) {
  return NoThrow(-1, [&] { return asId3v1 ? CommitId3v1() : CommitApe(); });
}

int32_t FileTags::CommitApe() {
  if (itemCount_ == 0) return ReplaceTags(nullptr, 0);
  int32_t order[kMaxItems];
  int64_t sizes[kMaxItems];
  SortedOrder(items_, itemCount_, order, sizes);
  int64_t total = 0;
  for (int32_t i = 0; i < itemCount_; ++i) total += sizes[i];
  // A tag above the size a scan accepts would be invisible to every later
  // scan, and the next commit would stack a second tag behind it.
  if (total > kMaxItemAreaBytes) return -1;
  const auto tagBytes = static_cast<int32_t>(kFooterBytes + total + kFooterBytes);

  // The whole tag is built before the old tags are cut, so that a tag that
  // cannot be built leaves the file as it was.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[tagBytes]);
  if (!buffer) return -1;
  uint8_t* const area = buffer.get() + kFooterBytes;
  int64_t offset = 0;
  for (int32_t i = 0; i < itemCount_; ++i) {
    const TagItem& item = *items_[order[i]];
    const int64_t used = EncodeItem(item.name(), item.flags(), item.value(), item.valueSize(),
                                    area + offset, total - offset);
    if (used < 0) return -1;
    offset += used;
  }
  const ApeFooter footer = MakeFooter(itemCount_, static_cast<int32_t>(total));
  RenderFooter(HeaderFor(footer), buffer.get());
  RenderFooter(footer, area + total);
  ApplyOrder(items_, itemCount_, order);
  return ReplaceTags(buffer.get(), tagBytes);
}

int32_t FileTags::CommitId3v1() {
  if (itemCount_ == 0) return ReplaceTags(nullptr, 0);
  uint8_t block[kId3v1Bytes];
  // The store holds items, so the block is always filled.
  BuildId3v1OrThrow(block);
  return ReplaceTags(block, kId3v1Bytes);
}

int32_t FileTags::ReplaceTags(const uint8_t* bytes, int32_t count) {
  if (SizeUnknown()) return -1;
  PositionKeeper keeper(file_);
  const int32_t size = file_->Size();
  TailTag last;
  const int32_t end = StrippedEnd(&last);
  // Readers find tags at the end: a new tag behind one that we cannot take
  // off would hide it (a large cover, say) from all of them.
  if (count > 0 && last.kind == TailTag::kOversizeApe) return -1;
  const int32_t oldBytes = size - end;
  // The old tags are read before the cut, so that a failed write can put
  // them back.
  std::unique_ptr<uint8_t[]> old;
  if (count > 0 && oldBytes > 0) {
    old.reset(new (std::nothrow) uint8_t[oldBytes]);
    if (!old || !ReadAt(file_, end, old.get(), oldBytes)) return -1;
  }
  // One cut for all the tags: a failure leaves every one of them.
  if (oldBytes > 0 && !CutAt(end)) return -1;
  if (count == 0) return 0;
  const int32_t result = AppendBytes(bytes, count);
  // AppendBytes cut the file back to end; the old tags go back there, and
  // when they cannot be put back whole they go too, so that no part of a tag
  // stays behind the audio.
  if (result != 0 && oldBytes > 0 && file_->Size() == end) {
    file_->Seek(end, kSeekBegin);
    int32_t written = 0;
    if (file_->Tell() != end || file_->Write(old.get(), oldBytes, &written) != 0) CutAt(end);
  }
  return result;
}

int32_t FileTags::AppendBytes(const void* bytes, int32_t count) {
  // A seek to the end of such a file does not land, and the write would go
  // over data in its middle.
  if (SizeUnknown()) return -1;
  PositionKeeper keeper(file_);
  file_->Seek(0, kSeekEnd);
  const int32_t start = file_->Tell();
  int32_t written = 0;
  const int32_t result = file_->Write(bytes, count, &written);
  // A failed or short write is taken back: bytes of a tag without its
  // footer would stay between the audio and every later tag.
  if (result != 0 && start >= 0 && file_->Size() != start) CutAt(start);
  return result;
}

int32_t FileTags::SortItems() {
  return NoThrow(-1, [&] {
    int32_t order[kMaxItems];
    int64_t sizes[kMaxItems];
    SortedOrder(items_, itemCount_, order, sizes);
    ApplyOrder(items_, itemCount_, order);
    return 0;
  });
}

int32_t FileTags::BuildId3v1(uint8_t* block) {
  if (block == nullptr) return -1;
  ScanIfNeeded();
  return NoThrow(-1, [&] { return BuildId3v1OrThrow(block); });
}

int32_t FileTags::BuildId3v1OrThrow(uint8_t* block) {
  ScanIfNeeded();
  if (itemCount_ == 0) return -1;
  // Built aside and copied whole, so that a failure leaves the block as it was.
  uint8_t made[kId3v1Bytes];
  ClearId3v1(made);
  for (const Id3v1TextField& field : kId3v1TextFields) {
    ReadFixedAnsiOrThrow(field.itemName, reinterpret_cast<char*>(made + field.offset),
                         field.width);
  }
  // A missing or overlong text leaves the buffer empty: track 0, genre 255.
  char16_t text[kFieldTextUnits] = {};
  int32_t length = kFieldTextUnits - 1;
  ReadWideOrThrow(kId3v1TrackName, text, &length);
  made[kId3v1TrackAt] = TrackByteFromText(text);
  text[0] = 0;
  length = kFieldTextUnits - 1;
  ReadWideOrThrow(kId3v1GenreName, text, &length);
  made[kId3v1GenreAt] = GenreByteFromText(text);
  std::memcpy(block, made, kId3v1Bytes);
  return 0;
}

}  // namespace orvane::tags
