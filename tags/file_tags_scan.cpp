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
  // Seeks from the end cannot reach into a file whose size cannot be had, so
  // the reads would land elsewhere: such a file shows no tags.
  if (SizeUnknown()) return 0;

  uint8_t block[kId3v1Bytes];
  if (ReadFromEnd(file_, kId3v1Bytes, block, kId3v1Bytes) && IsId3v1Marker(block)) {
    tagBytes_ += kId3v1Bytes;
    hasId3v1_ = true;
    // An APE tag in front of the block is not looked for: only the block's
    // items load, as other readers of such files expect.
    LoadId3v1(block);
    return 0;
  }

  uint8_t record[kFooterBytes];
  if (!ReadFromEnd(file_, kFooterBytes, record, kFooterBytes)) return 0;
  const ApeFooter footer = ParseFooter(record);
  if (!IsValidFooter(footer, false)) return 0;
  apeVersion_ = footer.version;
  tagBytes_ += static_cast<int32_t>(FooterExtent(footer));

  // A tagSize below 32 has no item area; an area larger than the file cannot
  // be there and is not read (nor is memory taken for it).
  if (footer.tagSize <= kFooterBytes) return 0;
  const int32_t size = file_->Size();
  if (size >= 0 && footer.tagSize > size) return 0;
  const int32_t areaSize = footer.tagSize - kFooterBytes;
  std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[areaSize]);
  if (!area || !ReadFromEnd(file_, footer.tagSize, area.get(), areaSize)) return 0;

  NoThrow(0, [&] {
    int32_t offset = 0;
    for (int32_t i = 0; i < footer.itemCount; ++i) {
      DecodedItem item;
      if (!DecodeItem(area.get() + offset, areaSize - offset, &item)) break;
      if (PutBinary(item.name.c_str(), item.value, item.valueSize, item.flags) != 0) break;
      offset += item.bytesUsed;
    }
    return 0;
  });
  return 0;
}

void FileTags::LoadId3v1(const uint8_t* block) {
  for (const Id3v1TextField& field : kId3v1TextFields) {
    PutFixedText(field.itemName, reinterpret_cast<const char*>(block + field.offset),
                 field.width);
  }
  NoThrow(0, [&] {
    const std::string track = TrackTextFromByte(block[kId3v1TrackAt]);
    PutText(kId3v1TrackName, track.c_str(), false);
    return 0;
  });
  PutWide(kId3v1GenreName, GenreTextFromByte(block[kId3v1GenreAt]));
}

bool FileTags::SizeUnknown() { return fileOpened_ && file_->Size() < 0; }

}  // namespace orvane::tags
