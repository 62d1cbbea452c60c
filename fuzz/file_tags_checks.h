// The checks of the FileTags fuzz target, kept apart so that the target reads
// as the sequence of operations it runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_tags.h"
#include "tags/file_tail.h"
#include "tags/id3v1_block.h"
#include "tests/support/memory_file.h"

namespace orvane::fuzz {

inline std::vector<uint8_t> Contents(const uint8_t* data, size_t size) {
  return std::vector<uint8_t>(data, data + size);
}

// Every way of reading every item out, into buffers of several sizes.
inline void ReadEveryItem(tags::FileTags& fileTags) {
  for (int32_t i = 0; i < fileTags.itemCount(); ++i) {
    const char16_t* name = fileTags.ItemAt(i)->name();
    for (const int32_t capacity : {1, 7, 300}) {
      std::vector<char16_t> wide(static_cast<size_t>(capacity));
      std::vector<char> text(static_cast<size_t>(capacity));
      int32_t length = capacity;
      fileTags.ReadWide(name, wide.data(), &length);
      for (const bool utf8 : {true, false}) {
        length = capacity;
        fileTags.ReadText(name, text.data(), &length, utf8);
      }
      length = capacity;
      fileTags.ReadBinary(name, text.data(), &length);
      fileTags.ReadFixedAnsi(name, text.data(), capacity);
    }
  }
  uint8_t block[tags::kId3v1Bytes];
  fileTags.BuildId3v1(block);
}

// The bytes the store takes as an APEv2 tag, or as an ID3v1 block.
inline int64_t TagSize(tags::FileTags& fileTags, bool asId3v1) {
  if (asId3v1) return tags::kId3v1Bytes;
  // A header of the footer's size stands in front of the items.
  int64_t size = 2 * tags::kFooterBytes;
  for (int32_t i = 0; i < fileTags.itemCount(); ++i) {
    size += tags::EncodedSize(fileTags.ItemAt(i)->name(), fileTags.ItemAt(i)->valueSize());
  }
  return size;
}

// The bytes a commit writes behind the store's tag (storeTag bytes, 0 for an
// empty store): a Lyrics3 block of lyrics bytes that stood in front of the
// ID3v1 block is kept, and an ID3v1 block follows it unless the store's tag
// is that block. The block is there also for an empty store: Lyrics3 readers
// find the lyrics only right in front of one, and lyrics that end the file
// would read as audio.
inline int64_t BytesBehindTag(int64_t lyrics, bool asId3v1, int64_t storeTag) {
  if (lyrics == 0) return 0;
  return lyrics + (asId3v1 && storeTag > 0 ? 0 : tags::kId3v1Bytes);
}

// A fresh scan of the file finds the store's items, in slot order.
inline void CheckReadsBack(test_support::MemoryFile& file, tags::FileTags& fileTags) {
  tags::FileTags again(&file, true);
  FUZZ_CHECK(again.itemCount() == fileTags.itemCount());
  for (int32_t i = 0; i < fileTags.itemCount(); ++i) {
    const tags::TagItem& a = *again.ItemAt(i);
    const tags::TagItem& b = *fileTags.ItemAt(i);
    FUZZ_CHECK(std::char_traits<char16_t>::compare(
                   a.name(), b.name(), std::char_traits<char16_t>::length(b.name()) + 1) == 0);
    FUZZ_CHECK(a.flags() == b.flags() && a.valueSize() == b.valueSize());
    FUZZ_CHECK(std::memcmp(a.value(), b.value(), static_cast<size_t>(b.valueSize())) == 0);
  }
}

// Commits and checks what may have changed: only the end of the file, by at
// most the new tag; nothing at all when Commit refused (-1), or when only its
// first write failed (the old tags go back); on success the new tag is all
// that follows the kept part, with a Lyrics3 block that stood in front of the
// ID3v1 block kept between it and a block that follows.
inline void CheckCommit(test_support::MemoryFile& file, tags::FileTags& fileTags, bool asId3v1) {
  const std::vector<uint8_t> before = file.bytes;
  const int64_t position = file.position;
  const int readsBefore = file.reads;
  const tags::FileTail tail =
      tags::FindFileTail(&file, static_cast<int32_t>(file.bytes.size()));
  file.reads = readsBefore;  // the failure the input asks for stays where it was
  file.position = position;
  const int64_t lyrics = tail.fault == tags::TailFault::kNone ? tail.lyricsBytes : 0;
  const int64_t storeTag = fileTags.itemCount() == 0 ? 0 : TagSize(fileTags, asId3v1);
  const int64_t after = BytesBehindTag(lyrics, asId3v1, storeTag);
  const int64_t tagSize = storeTag + after;
  const int writesBefore = file.writes;
  const int32_t result = fileTags.Commit(asId3v1);
  const int64_t size = static_cast<int64_t>(file.bytes.size());
  FUZZ_CHECK(size <= static_cast<int64_t>(before.size()) + tagSize);
  FUZZ_CHECK(file.position == position);
  const auto kept = static_cast<size_t>(size > tagSize ? size - tagSize : 0);
  FUZZ_CHECK(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept),
                        file.bytes.begin()));
  FUZZ_CHECK(result != -1 || file.bytes == before);
  const bool onlyTheAppendFailed = writesBefore < file.failWriteAt && file.failWriteAt <= file.writes &&
                                   file.shortWriteBy == 0 && file.failTruncateAt == 0;
  FUZZ_CHECK(result == 0 || result == -1 || !onlyTheAppendFailed || file.bytes == before);
  if (result != 0 || tagSize == 0) return;
  const uint8_t* end = file.bytes.data() + size;
  if (lyrics > 0) {
    FUZZ_CHECK(tags::IsId3v1Marker(end - tags::kId3v1Bytes));
    const uint8_t* lyricsKept = end - tags::kId3v1Bytes - lyrics;
    FUZZ_CHECK(std::equal(lyricsKept, lyricsKept + lyrics, before.begin() + tail.lyricsAt));
  }
  if (asId3v1 || storeTag == 0) {
    FUZZ_CHECK(tags::IsId3v1Marker(end - tags::kId3v1Bytes));
    return;
  }
  end -= after;
  const tags::ApeFooter footer = tags::ParseFooter(end - tags::kFooterBytes);
  // The footer's size leaves the header out; the header stands in front.
  FUZZ_CHECK(tags::IsValidFooter(footer, false) && footer.tagSize == storeTag - tags::kFooterBytes);
  FUZZ_CHECK(tags::IsHeaderOf(end - storeTag, footer));
  FUZZ_CHECK(footer.itemCount == fileTags.itemCount());
  file.failReadAt = 0;
  CheckReadsBack(file, fileTags);
}

}  // namespace orvane::fuzz
