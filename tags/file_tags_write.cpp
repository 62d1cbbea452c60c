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
#include "tags/file_tail.h"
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
    sizes[i] = EncodedSize(items[i]->encodedName(), items[i]->valueSize());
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
    const int32_t size = file_->Size();
    const FileTail tail = FindFileTail(file_, size);
    // Whatever is not a whole tag may be audio, or a tag that another reader
    // still finds: nothing is cut, not even the whole tags behind it.
    if (tail.fault != TailFault::kNone) {
      failed = true;
    } else if (tail.audioEnd < size) {
      failed = !CutAt(tail.audioEnd);
    }
  }
  if (rescan && !failed) Scan();
  return failed ? -1 : 0;
}

int32_t FileTags::Commit(bool asId3v1) { return CommitKinds(!asId3v1, asId3v1); }

int32_t FileTags::CommitKinds(bool ape, bool id3v1) {
  return NoThrow(-1, [&] { return CommitOrThrow(ape, id3v1); });
}

int32_t FileTags::ApeTagBytes(std::unique_ptr<uint8_t[]>* bytes) {
  int32_t order[kMaxItems];
  int64_t sizes[kMaxItems];
  SortedOrder(items_, itemCount_, order, sizes);
  int64_t total = 0;
  for (int32_t i = 0; i < itemCount_; ++i) total += sizes[i];
  // A tag above the size a scan accepts would be invisible to every later
  // scan, and the next commit would stack a second tag behind it.
  if (total > kMaxItemAreaBytes) return -1;
  const auto tagBytes = static_cast<int32_t>(kFooterBytes + total + kFooterBytes);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[tagBytes]);
  if (!buffer) return -1;
  uint8_t* const area = buffer.get() + kFooterBytes;
  int64_t offset = 0;
  for (int32_t i = 0; i < itemCount_; ++i) {
    const TagItem& item = *items_[order[i]];
    const int64_t used = EncodeItem(item.encodedName(), item.flags(), item.value(), item.valueSize(),
                                    area + offset, total - offset);
    if (used < 0) return -1;
    offset += used;
  }
  const ApeFooter footer = MakeFooter(itemCount_, static_cast<int32_t>(total));
  RenderFooter(HeaderFor(footer), buffer.get());
  RenderFooter(footer, area + total);
  ApplyOrder(items_, itemCount_, order);
  *bytes = std::move(buffer);
  return tagBytes;
}

int32_t FileTags::CommitOrThrow(bool ape, bool id3v1) {
  if (SizeUnknown()) return -1;
  // The new tag is built before anything is cut, so that a tag that cannot
  // be built leaves the file as it was.
  std::unique_ptr<uint8_t[]> apeTag;
  const int32_t apeBytes = ape && itemCount_ > 0 ? ApeTagBytes(&apeTag) : 0;
  if (apeBytes < 0) return -1;

  PositionKeeper keeper(file_);
  const int32_t size = file_->Size();
  const FileTail tail = FindFileTail(file_, size);
  if (tail.fault != TailFault::kNone) return -1;
  const int32_t end = tail.audioEnd;
  const int32_t oldBytes = size - end;
  // The old tags are read before the cut, so that a failed write can put
  // them back; a Lyrics3 block to keep comes from them too.
  std::unique_ptr<uint8_t[]> old;
  if (oldBytes > 0) {
    old.reset(new (std::nothrow) uint8_t[oldBytes]);
    if (!old || !ReadAt(file_, end, old.get(), oldBytes)) return -1;
  }
  // Lyrics3 readers find the block only right in front of an ID3v1 block, and
  // APE readers the APE tag in front of the lyrics: the lyrics keep their
  // place between the two.
  const int32_t lyrics = tail.lyricsBytes;
  const bool block = (id3v1 && itemCount_ > 0) || lyrics > 0;
  const int32_t count = apeBytes + lyrics + (block ? kId3v1Bytes : 0);
  std::unique_ptr<uint8_t[]> bytes;
  if (count > 0) {
    bytes.reset(new uint8_t[count]);
    if (apeBytes > 0) std::memcpy(bytes.get(), apeTag.get(), apeBytes);
    if (lyrics > 0) std::memcpy(bytes.get() + apeBytes, old.get() + (tail.lyricsAt - end), lyrics);
    if (block) {
      uint8_t* made = bytes.get() + apeBytes + lyrics;
      // The store holds items, so the block is filled; else it says nothing.
      if (itemCount_ > 0) {
        BuildId3v1OrThrow(made);
      } else {
        ClearId3v1(made);
        made[kId3v1GenreAt] = kGenreNone;
      }
    }
  }
  // One cut for all the tags: a failure leaves every one of them.
  if (oldBytes > 0 && !CutAt(end)) return -1;
  if (count == 0) return 0;
  const int32_t result = AppendBytes(bytes.get(), count);
  if (result != 0 && oldBytes > 0) RestoreOldTags(end, old.get(), oldBytes);
  return result;
}

void FileTags::RestoreOldTags(int32_t end, const uint8_t* old, int32_t oldBytes) {
  // AppendBytes cut the file back to end, where the old tags go back. When
  // it could not, part of the new tag stays there, and the old tags go
  // behind it: the file still ends in them, and every reader finds them.
  const int32_t now = file_->Size();
  if (now < end) return;
  file_->Seek(now, kSeekBegin);
  int32_t written = 0;
  if (file_->Tell() == now && file_->Write(old, oldBytes, &written) == 0) return;
  // Tags that cannot be put back whole go too, so that no part of one stays
  // behind the audio.
  CutAt(now);
}

int32_t FileTags::AppendTag() {
  return NoThrow(-1, [&] {
    if (itemCount_ == 0) return 0;
    std::unique_ptr<uint8_t[]> ape;
    const int32_t apeBytes = ApeTagBytes(&ape);
    if (apeBytes < 0) return -1;
    return AppendBytes(ape.get(), apeBytes);
  });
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
  // A missing or overlong text leaves the buffer empty: track 0, genre 255.
  char16_t text[kFieldTextUnits] = {};
  int32_t length = kFieldTextUnits - 1;
  ReadWideOrThrow(kId3v1TrackName, text, &length);
  const uint8_t track = TrackByteFromText(text);
  for (const Id3v1TextField& field : kId3v1TextFields) {
    // Without a track the block is ID3v1.0, whose comment takes the two
    // bytes of the track: a comment read from such a block stays whole.
    const int32_t width =
        field.offset == kId3v1CommentAt && track == 0 ? kId3v10CommentWidth : field.width;
    ReadFixedAnsiOrThrow(field.itemName, reinterpret_cast<char*>(made + field.offset), width);
  }
  if (track != 0) made[kId3v1TrackAt] = track;
  text[0] = 0;
  length = kFieldTextUnits - 1;
  ReadWideOrThrow(kId3v1GenreName, text, &length);
  made[kId3v1GenreAt] = GenreByteFromText(text);
  std::memcpy(block, made, kId3v1Bytes);
  return 0;
}

}  // namespace orvane::tags
