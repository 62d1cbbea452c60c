/*
 * Checks EncodedSize, EncodeItem and DecodeItem against the Item fixture builder. The item layout
 * is a four-byte value size, four-byte flags, the name, a zero byte, then the value. Encoding must
 * write exactly the reported length, and nothing at all when there is too little room. Names go
 * through the ANSI code page. Decoding must stay within bytesLeft and accept only printable-ASCII
 * names.
 */
#include "tags/ape_item.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using platform::kCodePageWindows1252;
using platform::ScopedAnsiCodePage;
using test_support::Bytes;
using test_support::Item;

TEST(ApeItem, TitleEncodesAsSeventeenBytes) {
  const uint8_t value[] = {'a', 'b', 'c'};
  // 4 (size) + 4 (flags) + 5 ("Title") + 1 (zero byte) + 3 (value) = 17.
  EXPECT_EQ(17, EncodedSize(u"Title", 3));
  for (uint8_t fill : test_support::kFills) {
    Bytes out(20, fill);
    EXPECT_EQ(17, EncodeItem(u"Title", 0, value, 3, out.data(), 17));
    const Bytes expected = {3, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 'a', 'b', 'c'};
    EXPECT_EQ(expected, Bytes(out.begin(), out.begin() + 17));
    // The three bytes after the item must keep the fill under both prefills.
    EXPECT_EQ(Bytes(3, fill), Bytes(out.begin() + 17, out.end()));
  }
}

TEST(ApeItem, EncodeCarriesFlagsAndMatchesTheFixtureBuilder) {
  Bytes out(64, 0xFF);
  const std::string value = "binary\x01\x02";
  // Each byte of the flags differs, so the byte order is checked. The value carries control bytes,
  // which pass through unchanged.
  const int64_t n = EncodeItem(u"Cover Art", 0x12345677u,
                               reinterpret_cast<const uint8_t*>(value.data()),
                               static_cast<int32_t>(value.size()), out.data(), 64);
  EXPECT_EQ(EncodedSize(u"Cover Art", static_cast<int32_t>(value.size())), n);
  EXPECT_EQ(Item("Cover Art", value, 0x12345677u), Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)));
}

TEST(ApeItem, EncodeRefusesTooLittleRoomAndWritesNothing) {
  Bytes out(20, 0xFF);
  const uint8_t value[] = {'a', 'b', 'c'};
  // A room of 16 is one byte short of 17. Both this refusal and the one for a negative value size
  // return -1 and leave the buffer untouched.
  EXPECT_EQ(-1, EncodeItem(u"Title", 0, value, 3, out.data(), 16));
  EXPECT_EQ(Bytes(20, 0xFF), out);
  EXPECT_EQ(-1, EncodeItem(u"Title", 0, value, -1, out.data(), 20));
  EXPECT_EQ(Bytes(20, 0xFF), out);
}

TEST(ApeItem, NamesAreWrittenThroughTheAnsiCodePage) {
  // The code page is pinned to 1252 for this scope, so each é is the single byte 0xE9. 8 + 3 + 1 =
  // 12.
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  EXPECT_EQ(12, EncodedSize(u"\u00E9t\u00E9", 0));  // three 1252 bytes
  Bytes out(13, 0xFF);
  ASSERT_EQ(12, EncodeItem(u"\u00E9t\u00E9", 0, nullptr, 0, out.data(), 12));
  // The trailing 0xFF shows that nothing was written past byte 12.
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xE9, 't', 0xE9, 0, 0xFF}), out);
}

TEST(ApeItem, EmptyNameIsItsZeroByteAlone) {
  // The eight head bytes plus the name's zero byte make 9.
  EXPECT_EQ(9, EncodedSize(u"", 0));
  Bytes out(9, 0xFF);
  EXPECT_EQ(9, EncodeItem(u"", 5, nullptr, 0, out.data(), 9));
  EXPECT_EQ((Bytes{0, 0, 0, 0, 5, 0, 0, 0, 0}), out);
}

TEST(ApeItem, DecodeTitle) {
  const Bytes item = Item("Title", "abc", 0x06);
  DecodedItem d;
  ASSERT_TRUE(DecodeItem(item.data(), 17, &d));
  EXPECT_EQ(u"Title", d.name);
  EXPECT_EQ(0x06u, d.flags);
  EXPECT_EQ(3, d.valueSize);
  EXPECT_EQ(0, std::memcmp(d.value, "abc", 3));
  // The value points into the input buffer at offset 8 + 5 + 1 = 14; it is not a copy.
  EXPECT_EQ(item.data() + 14, d.value);
  EXPECT_EQ(17, d.bytesUsed);
}

TEST(ApeItem, DecodeLeavesFollowingBytesToTheNextItem) {
  const Bytes two = test_support::Join({Item("A b", "1"), Item("Year", "2024")});
  DecodedItem d;
  ASSERT_TRUE(DecodeItem(two.data(), static_cast<int32_t>(two.size()), &d));
  EXPECT_EQ(u"A b", d.name);  // a blank in a name is fine
  // "A b" gives 8 + 3 + 1 + 1 = 13, so the second item starts at offset 13.
  EXPECT_EQ(13, d.bytesUsed);
  ASSERT_TRUE(DecodeItem(two.data() + 13, static_cast<int32_t>(two.size()) - 13, &d));
  EXPECT_EQ(u"Year", d.name);
  EXPECT_EQ(4, d.valueSize);
}

TEST(ApeItem, DecodeRejectsNameBytesOutsidePrintableAscii) {
  struct Row {
    std::string name;
    bool accepted;
    const char* why;
  };
  // Only bytes from 0x20 through 0x7E are accepted in a name.
  const Row rows[] = {
      {"Title", true, "a plain name"},
      {" ~", true, "0x20 and 0x7E are the edges"},
      {"", true, "an empty name still ends in its zero byte"},
      {"Ti\x7F", false, "DEL"},
      {"Ti\x80", false, "the first byte above ASCII"},
      {"\xC3\xA9", false, "UTF-8 is not taken either"},
      {"Ti\x1F", false, "a control character"},
      {"\xFF", false, "0xFF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes item = Item(row.name, "v");
    DecodedItem d;
    EXPECT_EQ(row.accepted, DecodeItem(item.data(), static_cast<int32_t>(item.size()), &d));
  }
}

// The item area ends where bytesLeft says; the bytes after it are zeros, so a
// decoder that looked past the end would find a terminator there and accept.
TEST(ApeItem, RegressionDecodeNeverReadsPastTheItemArea) {
  // The item takes 17 bytes and is followed by zeros up to 64. Every bytesLeft from 0 to 16 must
  // fail, even though the zeros beyond would end a name.
  Bytes buffer = Item("Title", "abc");
  buffer.resize(64, 0);
  for (int32_t left = 0; left < 17; ++left) {
    DecodedItem d;
    EXPECT_FALSE(DecodeItem(buffer.data(), left, &d)) << left;
  }
  DecodedItem d;
  EXPECT_TRUE(DecodeItem(buffer.data(), 17, &d));
}

TEST(ApeItem, RegressionDecodeRejectsMalformedHeads) {
  struct Row {
    const char* why;
    Bytes bytes;
    int32_t left;
  };
  Bytes negative = Item("Title", "abc");
  // Byte 3 is the most significant byte of the little-endian value size, so 0x80 there makes the
  // size negative.
  negative[3] = 0x80;  // value size below zero
  Bytes huge = Item("Title", "abc");
  // 0x7F puts the value size above two billion, far beyond the 17-byte area.
  huge[3] = 0x7F;      // a value larger than the area
  Bytes noTerminator = Item("Title", "");
  // Removing the last byte drops the name's zero byte and leaves 8 + "Title" = 13 bytes. With
  // bytesLeft 13 no terminator lies in range, while the zero padding past it would supply one.
  noTerminator.pop_back();  // the name runs to the end of the area
  noTerminator.resize(40, 0);
  const Row rows[] = {
      {"fewer than 8 bytes", Bytes(8, 0), 7},
      {"no bytes at all", Bytes(8, 0), 0},
      {"negative bytes left", Bytes(8, 0), -1},
      {"negative value size", negative, 17},
      {"value larger than the area", huge, 17},
      {"room zero", Item("", "abcdefgh"), 16},  // 8 + value 8, nothing left for the zero byte
      {"no terminator in room", noTerminator, 13},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DecodedItem d;
    EXPECT_FALSE(DecodeItem(row.bytes.data(), row.left, &d));
  }
}

}  // namespace
}  // namespace orvane::tags
