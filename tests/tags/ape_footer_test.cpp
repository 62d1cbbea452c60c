/*
 * Checks the 32-byte APE footer record against the Footer fixture builder. It covers parsing and
 * rendering round trips, the MakeFooter and HeaderFor records, table-driven cases for
 * IsValidFooter and IsOversizeFooter, magic and header matching, and FooterExtent.
 */
#include "tags/ape_footer.h"

#include <gtest/gtest.h>

#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using test_support::Bytes;
using test_support::Footer;

TEST(ApeFooter, ParseReadsEveryFieldLittleEndian) {
  // Every field has distinct bytes, so a swapped or big-endian read gives a different value.
  Bytes raw = Footer(0x01020304, 0x0A0B0C0D, 0xF0E0D0C0u, -7);
  // Bytes 24 to 31 are the reserved area, which Footer leaves zero. Each is set to its own index
  // so that every position can be checked.
  for (int i = 24; i < 32; ++i) raw[i] = static_cast<uint8_t>(i);
  const ApeFooter f = ParseFooter(raw.data());
  EXPECT_EQ(0, std::memcmp(f.magic, "APETAGEX", 8));
  EXPECT_EQ(-7, f.version);
  EXPECT_EQ(0x01020304, f.tagSize);
  EXPECT_EQ(0x0A0B0C0D, f.itemCount);
  EXPECT_EQ(0xF0E0D0C0u, f.flags);
  EXPECT_EQ(24, f.reserved[0]);
  EXPECT_EQ(31, f.reserved[7]);
}

TEST(ApeFooter, RenderMirrorsParse) {
  // A negative size, a count above 65536, top-bit flags and an unknown version all still
  // round-trip. Byte 30 makes the reserved area non-zero.
  Bytes raw = Footer(-40, 65537, 0xA0000001u, 1999);
  raw[30] = 0x5A;
  for (uint8_t fill : test_support::kFills) {
    // The buffer holds two bytes more than the record, under both fills, so that a write past byte
    // 31 shows.
    Bytes out(34, fill);
    RenderFooter(ParseFooter(raw.data()), out.data());
    EXPECT_EQ(raw, Bytes(out.begin(), out.begin() + 32));
    EXPECT_EQ(fill, out[32]);  // nothing written past the record
    EXPECT_EQ(fill, out[33]);
  }
}

TEST(ApeFooter, MakeFooterIsWhatWeWrite) {
  // The 0xFF prefill proves that the reserved bytes are written as zeros.
  Bytes out(32, 0xFF);
  // The expected record has count 1 and size 49, which is 17 plus the 32-byte footer, and both
  // header bits set.
  RenderFooter(MakeFooter(1, 17), out.data());
  // Header present and footer present; reserved bytes zero.
  EXPECT_EQ(Footer(49, 1, 0xC0000000, 2000), out);
}

TEST(ApeFooter, HeaderForIsTheFooterMarkedAsHeader) {
  Bytes out(32, 0x00);
  RenderFooter(HeaderFor(MakeFooter(1, 17)), out.data());
  // 0xE0000000 is the footer's 0xC0000000 with bit 29, the is-header bit, added.
  EXPECT_EQ(Footer(49, 1, 0xE0000000, 2000), out);
  // A scan that meets it at the end takes it for a header, not a footer.
  EXPECT_FALSE(IsValidFooter(ParseFooter(out.data()), false));
}

// Each record is judged twice. With true as the second argument, a record marked as a header
// passes; with false it does not.
TEST(ApeFooter, IsValidFooterTable) {
  struct Row {
    Bytes record;
    bool withoutHeader;
    bool withHeader;
    const char* why;
  };
  // The size limit is 16777248, which is 16777216 plus 32. Size minus 32 is computed with
  // wrap-around: 0 becomes -32 and passes, while INT32_MIN wraps to a large positive value and
  // fails.
  const Row rows[] = {
      {Footer(200, 7, 0), true, true, "a plain footer"},
      {Footer(200, 7, 0x20000000), false, true, "is-header bit"},
      {Footer(200, 7, 0xA0000000), false, true, "is-header and has-header bits"},
      {Footer(200, 7, 0x80000000), true, true, "has-header bit alone is fine"},
      {Footer(200, 7, 0x1FFFFFFF), true, true, "other bits not looked at"},
      {Footer(200, 7, 0, 2001), false, false, "an unknown version"},
      {Footer(200, 7, 0, 1000), true, true, "the older version"},
      {Footer(200, 7, 0, -1), true, true, "signed version"},
      {Footer(200, 65536, 0), true, true, "the most items"},
      {Footer(200, 65537, 0), false, false, "one item too many"},
      {Footer(200, -5, 0), true, true, "signed count"},
      {Footer(16777248, 7, 0), true, true, "the largest tag size"},
      {Footer(16777249, 7, 0), false, false, "one byte too large"},
      {Footer(0, 7, 0), true, true, "tagSize - 32 wraps negative"},
      {Footer(31, 7, 0), true, true, "smaller than the footer itself"},
      {Footer(INT32_MIN, 7, 0), false, false, "INT32_MIN - 32 wraps positive"},
      {Footer(static_cast<int32_t>(0x80000020u), 7, 0), true, true,
       "INT32_MIN + 32: minus 32 does not wrap"},
      {Footer(-1, 7, 0), true, true, "a size of -1"},
      {Footer(200, 7, 0, 2000, "APETAGEx"), false, false, "last letter lower case"},
      {Footer(200, 7, 0, 2000, "APETAGE "), false, false, "a blank for the last letter"},
  };
  for (const Row& row : rows) {
    // SCOPED_TRACE makes a failure name its row.
    SCOPED_TRACE(row.why);
    const ApeFooter f = ParseFooter(row.record.data());
    EXPECT_EQ(row.withoutHeader, IsValidFooter(f, false));
    EXPECT_EQ(row.withHeader, IsValidFooter(f, true));
  }
}

// IsOversizeFooter is true only when the size test is the sole reason a record fails. A record
// that also fails another check, or fails only through the wrap, gives false.
TEST(ApeFooter, OversizeIsTheSizeTestAlone) {
  struct Row {
    Bytes record;
    bool oversize;
    const char* why;
  };
  const Row rows[] = {
      {Footer(16777249, 7, 0), true, "one byte above the limit"},
      {Footer(INT32_MAX, 7, 0x80000000), true, "the largest size, with a header"},
      {Footer(16777248, 7, 0), false, "valid"},
      {Footer(16777249, 65537, 0), false, "fails another test too"},
      {Footer(16777249, 7, 0, 2001), false, "fails the version test too"},
      {Footer(16777249, 7, 0, 2000, "APETAGEx"), false, "fails the magic too"},
      {Footer(INT32_MIN, 7, 0), false, "fails through the wrap-around only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.oversize, IsOversizeFooter(ParseFooter(row.record.data())));
  }
}

TEST(ApeFooter, MagicAndHeaders) {
  const ApeFooter footer = ParseFooter(Footer(47, 1, 0x80000000, 1000).data());
  // Only the eight magic bytes count here; a size of 3 and version 9999 do not matter.
  EXPECT_TRUE(HasApeMagic(Footer(3, 0, 0, 9999).data()));  // any record with the magic
  EXPECT_FALSE(HasApeMagic(Footer(47, 1, 0, 2000, "APETAGEx").data()));
  // The candidate header must match the footer's version and magic. An all-zero record never
  // matches.
  EXPECT_TRUE(IsHeaderOf(Footer(47, 1, 0xA0000000, 1000).data(), footer));
  EXPECT_FALSE(IsHeaderOf(Footer(47, 1, 0xA0000000, 2000).data(), footer));  // another version
  EXPECT_FALSE(IsHeaderOf(Footer(47, 1, 0xA0000000, 1000, "APETAGE ").data(), footer));
  EXPECT_FALSE(IsHeaderOf(Bytes(32, 0).data(), footer));
}

TEST(ApeFooter, ExtentCountsTheHeader) {
  // When bit 31 (has-header) is set, the extent is the tag size plus 32. There is no clamping: -36
  // + 32 gives -4.
  EXPECT_EQ(200, FooterExtent(ParseFooter(Footer(200, 1, 0x40000000).data())));
  EXPECT_EQ(232, FooterExtent(ParseFooter(Footer(200, 1, 0x80000000).data())));
  EXPECT_EQ(0, FooterExtent(ParseFooter(Footer(0, 1, 0).data())));
  EXPECT_EQ(-4, FooterExtent(ParseFooter(Footer(-36, 1, 0x80000000).data())));
}

}  // namespace
}  // namespace orvane::tags
