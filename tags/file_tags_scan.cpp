// FileTags: finding the tags at the end of the file and loading them.
#include <memory>
#include <new>
#include <string>

#include "platform/byte_file.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_access.h"
#include "tags/file_tags.h"
#include "tags/id3v1_block.h"
#include "tags/no_throw.h"

namespace orvane::tags {

int32_t FileTags::Scan() {
  DropAll();
  tagBytes_ = 0;
  scanned_ = true;  // before any put, so that the puts do not scan again
  PositionKeeper keeper(file_);
  hasId3v1_ = false;
  apeVersion_ = -1;
  apeLoad_ = ApeLoad();
  // Seeks from the end cannot reach into a file whose size cannot be had, so
  // the reads would land elsewhere: such a file shows no tags.
  if (SizeUnknown()) return 0;

  uint8_t block[kId3v1Bytes];
  // "TAG" 128 bytes before the end lies inside an APE tag when the last 32
  // bytes are an APE record: a value of the right length puts it there.
  const bool blockFound = ReadFromEnd(file_, kId3v1Bytes, block, kId3v1Bytes) &&
                          IsId3v1Marker(block) &&
                          !HasApeMagic(block + kId3v1Bytes - kFooterBytes);
  if (blockFound) {
    tagBytes_ += kId3v1Bytes;
    hasId3v1_ = true;
  }
  // The usual layout of a tagged file is an APE tag followed by a block that
  // repeats what fits of it: the APE items load first and win.
  LoadApeTag(blockFound ? kId3v1Bytes : 0);
  if (blockFound) LoadId3v1(block, apeVersion_ != -1);
  return 0;
}

void FileTags::LoadApeTag(int32_t tagEnd) {
  uint8_t record[kFooterBytes];
  if (!ReadFromEnd(file_, tagEnd + kFooterBytes, record, kFooterBytes)) return;
  const ApeFooter footer = ParseFooter(record);
  if (!IsValidFooter(footer, false)) return;
  const int32_t size = file_->Size();
  const int64_t room = static_cast<int64_t>(size) - tagEnd;  // bytes up to the tag's end
  const bool fits = footer.tagSize >= kFooterBytes && footer.tagSize <= room;
  // In front of a block only a tag that can be there counts; at the end a
  // footer is recorded as found even when its size cannot be.
  if (tagEnd > 0 && !fits) return;
  apeVersion_ = footer.version;
  apeLoad_ = ApeLoad{ApeLoadEnd::kComplete, footer.itemCount, 0};
  if (!fits) {
    // A tagSize below 32 has no item area; an area larger than the file
    // cannot be there and is not read (nor is memory taken for it).
    tagBytes_ += footer.tagSize;
    return;
  }

  // A claimed header is read with the items, and counted only when it is
  // really there: a flag alone must not make a later cut take audio.
  const bool headerClaimed = (footer.flags & kFlagHasHeader) != 0 &&
                             footer.tagSize <= room - kFooterBytes;
  const int32_t areaSize = footer.tagSize - kFooterBytes;
  const int32_t headerBytes = headerClaimed ? kFooterBytes : 0;
  const int32_t readSize = headerBytes + areaSize;
  if (readSize == 0) {
    tagBytes_ += footer.tagSize;
    return;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[readSize]);
  if (!bytes) {
    tagBytes_ += footer.tagSize;
    apeLoad_.end = ApeLoadEnd::kNoMemory;
    return;
  }
  if (!ReadFromEnd(file_, tagEnd + footer.tagSize + headerBytes, bytes.get(), readSize)) {
    tagBytes_ += footer.tagSize;
    apeLoad_.end = ApeLoadEnd::kUnreadable;
    return;
  }
  const bool hasHeader = headerClaimed && IsHeaderOf(bytes.get(), footer);
  tagBytes_ += footer.tagSize + (hasHeader ? kFooterBytes : 0);
  LoadApeItems(bytes.get() + headerBytes, areaSize, footer.itemCount);
}

void FileTags::LoadApeItems(const uint8_t* area, int32_t areaSize, int32_t itemCount) {
  apeLoad_.end = ApeLoadEnd::kNoMemory;  // what stands when a put or a decode throws
  NoThrow(0, [&] {
    int32_t offset = 0;
    for (int32_t i = 0; i < itemCount; ++i) {
      // Fewer bytes than an item's head: the area ran out before the count.
      if (areaSize - offset < kItemHeadBytes) break;
      DecodedItem item;
      if (!DecodeItem(area + offset, areaSize - offset, &item)) {
        apeLoad_.end = ApeLoadEnd::kBadItem;
        return 0;
      }
      const bool storeFull = itemCount_ >= kMaxItems && IndexOf(item.name.c_str()) < 0;
      if (PutBinary(item.name.c_str(), item.value, item.valueSize, item.flags) != 0) {
        apeLoad_.end = storeFull ? ApeLoadEnd::kStoreFull : ApeLoadEnd::kRefused;
        return 0;
      }
      offset += item.bytesUsed;
      ++apeLoad_.itemsRead;
    }
    apeLoad_.end = ApeLoadEnd::kComplete;
    return 0;
  });
}

void FileTags::LoadId3v1(const uint8_t* block, bool fillOnly) {
  auto wanted = [&](const char16_t* name) { return !fillOnly || IndexOf(name) < 0; };
  for (const Id3v1TextField& field : kId3v1TextFields) {
    if (!wanted(field.itemName)) continue;
    PutFixedText(field.itemName, reinterpret_cast<const char*>(block + field.offset),
                 field.width);
  }
  if (wanted(kId3v1TrackName)) {
    NoThrow(0, [&] {
      const std::string track = TrackTextFromByte(block[kId3v1TrackAt]);
      PutText(kId3v1TrackName, track.c_str(), true);
      return 0;
    });
  }
  if (wanted(kId3v1GenreName)) PutWide(kId3v1GenreName, GenreTextFromByte(block[kId3v1GenreAt]));
}

FileTags::TailTag FileTags::FindTailTag(int32_t end) {
  TailTag tag;
  if (end > kFooterBytes) {
    uint8_t record[kFooterBytes];
    // A failed read leaves it open what stands there: nothing is taken.
    if (!ReadAt(file_, end - kFooterBytes, record, kFooterBytes)) return tag;
    if (HasApeMagic(record)) {
      const ApeFooter footer = ParseFooter(record);
      if (IsOversizeFooter(footer)) {
        tag.kind = TailTag::kOversizeApe;
        tag.bytes = footer.tagSize;
        return tag;
      }
      // Headers pass here: a lone header record at the end is cut as well. A
      // tagSize below 32 or beyond the file is no cut position; an APE
      // record that we do not accept (a newer version) is left alone, and
      // so is whatever stands in front of it.
      if (!IsValidFooter(footer, true) || footer.tagSize < kFooterBytes ||
          footer.tagSize > end) {
        return tag;
      }
      tag.kind = TailTag::kApe;
      tag.bytes = footer.tagSize;
      const int64_t headerAt = static_cast<int64_t>(end) - footer.tagSize - kFooterBytes;
      uint8_t header[kFooterBytes];
      if ((footer.flags & kFlagHasHeader) != 0 && headerAt >= 0 &&
          ReadAt(file_, static_cast<int32_t>(headerAt), header, kFooterBytes) &&
          IsHeaderOf(header, footer)) {
        tag.bytes += kFooterBytes;
      }
      return tag;
    }
  }
  uint8_t marker[3];
  if (end > kId3v1Bytes && ReadAt(file_, end - kId3v1Bytes, marker, 3) && IsId3v1Marker(marker)) {
    tag.kind = TailTag::kId3v1;
    tag.bytes = kId3v1Bytes;
  }
  return tag;
}

int32_t FileTags::StrippedEnd(TailTag* last) {
  int32_t end = file_->Size();
  for (;;) {
    *last = FindTailTag(end);
    if (last->kind != TailTag::kId3v1 && last->kind != TailTag::kApe) return end;
    end -= last->bytes;
  }
}

int32_t FileTags::OversizeApeTag() {
  if (SizeUnknown()) return 0;
  PositionKeeper keeper(file_);
  TailTag last;
  StrippedEnd(&last);
  return last.kind == TailTag::kOversizeApe ? last.bytes : 0;
}

bool FileTags::SizeUnknown() { return fileOpened_ && file_->Size() < 0; }

}  // namespace orvane::tags
