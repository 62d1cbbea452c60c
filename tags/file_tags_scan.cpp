// FileTags: finding the tags at the end of the file and loading them.
#include <memory>
#include <new>
#include <string>

#include "platform/byte_file.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_access.h"
#include "tags/file_tags.h"
#include "tags/file_tail.h"
#include "tags/id3v1_block.h"
#include "tags/lyrics3_block.h"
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
  int32_t apeEnd = 0;  // bytes after the APE tag's footer
  if (blockFound) {
    tagBytes_ += kId3v1Bytes;
    hasId3v1_ = true;
    // Other taggers put lyrics between the APE tag and the block.
    const int32_t lyrics = Lyrics3BytesBefore(file_->Size() - kId3v1Bytes);
    tagBytes_ += lyrics;
    apeEnd = kId3v1Bytes + lyrics;
  }
  // The usual layout of a tagged file is an APE tag followed by a block that
  // repeats what fits of it: the APE items load first and win.
  LoadApeTag(apeEnd);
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
      // Names are one item whatever their case: a second spelling of one
      // (other taggers write "Artist" and "ARTIST") would replace the first.
      const int32_t present = IndexOf(item.name.c_str());
      if (present >= 0 && item.name != items_[present]->name()) {
        apeLoad_.end = ApeLoadEnd::kNameRepeated;
        return 0;
      }
      switch (PutEntry(item.name.c_str(), item.value, item.valueSize, item.flags, false)) {
        case PutResult::kDone:
          break;
        case PutResult::kStoreFull:
          apeLoad_.end = ApeLoadEnd::kStoreFull;
          return 0;
        case PutResult::kReadOnly:
        case PutResult::kNoName:
          apeLoad_.end = ApeLoadEnd::kRefused;
          return 0;
        case PutResult::kNoMemory:
          apeLoad_.end = ApeLoadEnd::kNoMemory;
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
    const int32_t width = field.offset == kId3v1CommentAt ? Id3v1CommentWidth(block) : field.width;
    PutFixedText(field.itemName, reinterpret_cast<const char*>(block + field.offset), width);
  }
  // Track 0 and genre 255 are the block's way of saying "none".
  if (HasId3v1Track(block) && wanted(kId3v1TrackName)) {
    NoThrow(0, [&] {
      const std::string track = TrackTextFromByte(block[kId3v1TrackAt]);
      PutText(kId3v1TrackName, track.c_str(), true);
      return 0;
    });
  }
  if (block[kId3v1GenreAt] != kGenreNone && wanted(kId3v1GenreName)) {
    PutWide(kId3v1GenreName, GenreTextFromByte(block[kId3v1GenreAt]));
  }
}

int32_t FileTags::Lyrics3BytesBefore(int32_t end) {
  uint8_t trailer[kLyrics3TrailerBytes];
  if (end < kLyrics3TrailerBytes ||
      !ReadAt(file_, end - kLyrics3TrailerBytes, trailer, kLyrics3TrailerBytes) ||
      !IsLyrics3Trailer(trailer)) {
    return 0;
  }
  const int32_t bytes = Lyrics3BlockBytes(trailer);
  uint8_t begin[kLyrics3BeginBytes];
  if (bytes < 0 || bytes > end || !ReadAt(file_, end - bytes, begin, kLyrics3BeginBytes) ||
      !IsLyrics3Begin(begin)) {
    return 0;
  }
  return bytes;
}

TailFault FileTags::FindTailFault() {
  if (SizeUnknown()) return TailFault::kNone;
  PositionKeeper keeper(file_);
  return FindFileTail(file_, file_->Size()).fault;
}

int32_t FileTags::OversizeApeTag() {
  if (SizeUnknown()) return 0;
  PositionKeeper keeper(file_);
  const FileTail tail = FindFileTail(file_, file_->Size());
  return tail.fault == TailFault::kApeOversize ? tail.oversizeTagSize : 0;
}

bool FileTags::SizeUnknown() { return fileOpened_ && file_->Size() < 0; }

}  // namespace orvane::tags
