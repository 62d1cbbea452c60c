// The ID3v2 header at a file's start, read from its ten bytes: what a header
// is, and how long the tag it opens is.
#include "id3v2/id3v2_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace orvane::id3v2 {
namespace {

using HeaderBytes = std::array<uint8_t, kId3v2HeaderBytes>;

TEST(Id3v2Header, ReadsVersionFlagsAndTheWholeTagsLength) {
  struct Row {
    HeaderBytes bytes;
    bool parsed;
    Id3v2Header expected;
    const char* why;
  };
  const Row rows[] = {
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20}, true, {3, 0, 0, 30}, "v2.3: header and body"},
      {{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 20}, true, {4, 0, 0x10, 40},
       "v2.4 with a footer: ten bytes more"},
      {{'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 20}, true, {3, 0, 0x10, 30},
       "v2.3 has no footer, whatever the flag"},
      {{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, true, {4, 0, 0, 10 + 0x0FFFFFFF},
       "the largest size: 28 bits, no overflow"},
      {{'I', 'D', '3', 2, 1, 0, 0, 0, 1, 0}, true, {2, 1, 0, 10 + 128},
       "seven bits a byte: 1 in the third size byte is 128"},
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}, false, {}, "a size byte with its top bit set"},
      {{'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0}, false, {}, "major version 0xFF"},
      {{'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 0}, false, {}, "revision 0xFF"},
      {{'I', 'D', '2', 3, 0, 0, 0, 0, 0, 0}, false, {}, "not \"ID3\""},
      {{'T', 'A', 'G', 3, 0, 0, 0, 0, 0, 0}, false, {}, "an ID3v1 block's mark"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Id3v2Header header;
    header.major = -1;  // left as it was when the bytes are no header
    ASSERT_EQ(ParseId3v2Header(row.bytes.data(), &header), row.parsed);
    if (!row.parsed) {
      EXPECT_EQ(header.major, -1);
      continue;
    }
    EXPECT_EQ(header.major, row.expected.major);
    EXPECT_EQ(header.revision, row.expected.revision);
    EXPECT_EQ(header.flags, row.expected.flags);
    EXPECT_EQ(header.tagBytes, row.expected.tagBytes);
  }
}

}  // namespace
}  // namespace orvane::id3v2
