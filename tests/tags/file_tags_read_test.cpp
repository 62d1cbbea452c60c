// The four reads that copy a value out into a caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using platform::kCodePageWindows1252;
using platform::ScopedAnsiCodePage;
using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;
using test_support::kFills;
using test_support::MemoryFile;

// A store loaded from a version-2000 tag.
class Reads : public ::testing::Test {
 protected:
  // Pins code page 1252 before file and tags are built, so ANSI conversions give fixed bytes, for
  // example é as 0xE9 and € as 0x80.
  ScopedAnsiCodePage pin{kCodePageWindows1252};
  // Title holds café in UTF-8 (5 bytes), Cover has flag 0x2 and 5 bytes, and Even has flag 0x4 and
  // an even 4 bytes for the raw-copy reads.
  MemoryFile file{Join({Audio(100), ApeTag({Item("Title", "caf\xC3\xA9"), Item("Cover", "\x89PNG\x01", 0x2),
                                            Item("Even", "abcd", 0x4)})})};
  // Built with true, so the store is scanned before any test reads it.
  FileTags tags{&file, true};
};

TEST_F(Reads, BinaryCopiesWithoutATerminator) {
  // Each fill value tells the bytes the read wrote apart from the bytes it left alone.
  for (uint8_t fill : kFills) {
    std::vector<uint8_t> buffer(8, fill);
    int32_t size = 8;
    // The lower-case name still finds Cover, because lookup ignores case.
    EXPECT_EQ(0, tags.ReadBinary(u"cover", buffer.data(), &size));
    EXPECT_EQ(5, size);
    // Only the 5 value bytes are written, and the rest keeps the fill, since binary reads add no
    // terminator.
    EXPECT_EQ((std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, fill, fill, fill}), buffer);
  }
}

TEST_F(Reads, BinaryFailures) {
  for (uint8_t fill : kFills) {
    std::vector<uint8_t> buffer(8, fill);
    int32_t size = 4;  // too small: zeroed over the capacity, size needed reported
    EXPECT_EQ(-1, tags.ReadBinary(u"Cover", buffer.data(), &size));
    EXPECT_EQ(5, size);
    // The failure zeroes exactly the capacity given (4 bytes) and reports the 5 bytes needed.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, fill, fill, fill, fill}), buffer);

    std::fill(buffer.begin(), buffer.end(), fill);
    size = 6;  // absent
    EXPECT_EQ(-1, tags.ReadBinary(u"Nope", buffer.data(), &size));
    // An absent item reports size 0 and zeroes all 6 bytes of the capacity.
    EXPECT_EQ(0, size);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, fill, fill}), buffer);

    std::fill(buffer.begin(), buffer.end(), fill);
    for (int32_t capacity : {0, -3}) {  // nothing touched
      size = capacity;
      EXPECT_EQ(-1, tags.ReadBinary(u"Cover", buffer.data(), &size));
      // With no positive capacity the call fails without writing, and size comes back unchanged.
      EXPECT_EQ(capacity, size);
      EXPECT_EQ(std::vector<uint8_t>(8, fill), buffer);
    }
  }
}

TEST_F(Reads, WideDecodesUtf8FromVersion2000) {
  for (uint8_t fill : kFills) {
    // fill * 0x101 repeats the byte in both halves of a UTF-16 unit.
    std::vector<char16_t> buffer(8, static_cast<char16_t>(fill * 0x101));
    int32_t length = 6;
    // TITLE matches Title; the value is decoded as UTF-8 because the tag is version 2000.
    EXPECT_EQ(0, tags.ReadWide(u"TITLE", buffer.data(), &length));
    EXPECT_EQ(5, length);  // with the terminator
    EXPECT_EQ(u"caf\u00E9", std::u16string(buffer.data()));
    // Past the 5 units written (4 letters and the zero) the buffer keeps the fill.
    EXPECT_EQ(static_cast<char16_t>(fill * 0x101), buffer[5]);
  }
}

TEST_F(Reads, WideTooSmallLeavesTheBufferAndTellsTheNeed) {
  std::vector<char16_t> buffer(8, 0xFFFF);
  int32_t length = 4;
  // Capacity 4 is one short of café plus its zero: the call returns -1, reports 5, and writes
  // nothing.
  EXPECT_EQ(-1, tags.ReadWide(u"Title", buffer.data(), &length));
  EXPECT_EQ(5, length);
  EXPECT_EQ(std::vector<char16_t>(8, 0xFFFF), buffer);
}

TEST_F(Reads, WideAbsentZeroesTheWholeCapacity) {
  std::vector<char16_t> buffer(8, 0xFFFF);
  int32_t length = 6;
  EXPECT_EQ(-1, tags.ReadWide(u"Nope", buffer.data(), &length));
  EXPECT_EQ(0, length);
  // An absent item zeroes all 6 units of the capacity, and unit 6 past it is untouched.
  EXPECT_EQ(std::vector<char16_t>(6, 0), std::vector<char16_t>(buffer.begin(), buffer.begin() + 6));
  EXPECT_EQ(0xFFFF, buffer[6]);
  // With capacity 0 the call still fails, reports 0, and writes nothing.
  length = 0;
  EXPECT_EQ(-1, tags.ReadWide(u"Nope", buffer.data(), &length));
  EXPECT_EQ(0, length);
  EXPECT_EQ(0xFFFF, buffer[6]);
}

TEST_F(Reads, WideCopiesANonTextValueRaw) {
  std::vector<char16_t> buffer(8, 0xFFFF);
  int32_t length = 6;
  // Even is not text, so its 4 bytes are copied unconverted into 2 units, followed by a zero unit.
  EXPECT_EQ(0, tags.ReadWide(u"Even", buffer.data(), &length));
  EXPECT_EQ(3, length);  // 4 bytes / 2 + 1
  EXPECT_EQ(0, std::memcmp(buffer.data(), "abcd", 4));
  EXPECT_EQ(0, buffer[2]);
  EXPECT_EQ(0, buffer[5]);  // zeroed over the capacity
  EXPECT_EQ(0xFFFF, buffer[6]);
}

TEST_F(Reads, WideRawCopyTooSmall) {
  struct Row {
    const char16_t* name;
    int32_t capacity;
    int32_t length;  // reported afterwards
    const char* why;
  };
  // Each reported length is a capacity that lets a second read succeed, and the loop checks that
  // by asking again.
  const Row rows[] = {
      {u"Even", 2, 3, "4 bytes need 2 units and the zero unit"},
      {u"Even", 1, 1, "no room for a byte at all"},
      {u"Cover", 3, 4, "5 bytes: regression, (5 + 1) / 2 + 1, so that asking again works"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<char16_t> buffer(8, 0xFFFF);
    int32_t length = row.capacity;
    EXPECT_EQ(-1, tags.ReadWide(row.name, buffer.data(), &length));
    EXPECT_EQ(row.length, length);
    // On failure the whole capacity is zeroed, and the unit just past it keeps 0xFFFF.
    for (int32_t i = 0; i < row.capacity; ++i) EXPECT_EQ(0, buffer[i]);
    EXPECT_EQ(0xFFFF, buffer[row.capacity]);
    // A length of 1 gives nothing a retry could use, so only larger needs are asked again.
    if (row.length > 1) {
      length = row.length;
      EXPECT_EQ(0, tags.ReadWide(row.name, buffer.data(), &length)) << "asked again";
    }
  }
}

TEST(ReadsWithoutApeTag, WideDecodesAnsiAndNeverCopiesRaw) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  MemoryFile file(Audio(100));
  FileTags tags(&file, true);
  // -1 means no APE tag was found, so no version-2000 tag filled this store.
  ASSERT_EQ(-1, tags.apeVersion());
  // Flag 0x2 with bytes C3 A9: without a version-2000 tag ReadWide decodes them as ANSI instead of
  // copying them raw.
  tags.PutBinary(u"Kind", "\xC3\xA9", 2, 0x2);
  char16_t buffer[8];
  int32_t length = 8;
  EXPECT_EQ(0, tags.ReadWide(u"Kind", buffer, &length));
  // Each byte becomes its own 1252 character, giving 2 units plus the zero.
  EXPECT_EQ(3, length);
  EXPECT_EQ(u"\u00C3\u00A9", std::u16string(buffer));
}

TEST(ReadsWithoutApeTag, OldApeVersionDecodesAnsi) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  // A version-1000 tag (the last argument), whose Title bytes are 1252, so E9 reads as é.
  MemoryFile file(Join({Audio(100), ApeTag({Item("Title", "\xE9t\xE9", 0x2)}, false, 1000)}));
  FileTags tags(&file, true);
  char16_t buffer[8];
  int32_t length = 8;
  EXPECT_EQ(0, tags.ReadWide(u"Title", buffer, &length));
  EXPECT_EQ(u"\u00E9t\u00E9", std::u16string(buffer));
}

TEST_F(Reads, FixedAnsiFillsTheField) {
  struct Row {
    const char* value;  // null: no item
    int32_t width;
    std::string field;
    const char* why;
  };
  const Row rows[] = {
      {nullptr, 4, std::string(4, '\0'), "no item: zeros"},
      {"ab", 4, std::string("ab\0\0", 4), "shorter: zeros after it"},
      {"abcd", 4, "abcd", "fills it, no terminator"},
      {"abcdef", 4, "abcd", "cut at the width"},
      {"\xC3\xA9t\xC3\xA9", 4, std::string("\xE9t\xE9\0", 4), "UTF-8 value, ANSI field"},
      {"\xE2\x82\xAC", 2, std::string("\x80\0", 2), "the euro sign is 0x80 in 1252"},
  };
  // Each row's field is the value converted to ANSI, cut at the width and padded with zeros, with
  // no terminator when it is full; é, C3 A9 in UTF-8, becomes the single byte E9.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    tags.PutText(u"F", row.value, true);
    for (uint8_t fill : kFills) {
      // Two extra fill bytes past the width show the read never writes beyond it.
      std::string field(row.width + 2, static_cast<char>(fill));
      EXPECT_EQ(0, tags.ReadFixedAnsi(u"F", field.data(), row.width));
      EXPECT_EQ(row.field, field.substr(0, row.width));
      EXPECT_EQ(std::string(2, static_cast<char>(fill)), field.substr(row.width));
    }
    tags.PutText(u"F", "", true);
  }
}

TEST_F(Reads, FixedAnsiLeavesOverlongTextsOut) {
  // A 254-character value still reads, and its first 30 characters fill the field.
  tags.PutText(u"Long", std::string(254, 'x').c_str(), true);
  std::string field(30, '?');
  tags.ReadFixedAnsi(u"Long", field.data(), 30);
  EXPECT_EQ(std::string(30, 'x'), field);
  tags.PutText(u"Long", std::string(255, 'x').c_str(), true);  // needs 256 units
  tags.ReadFixedAnsi(u"Long", field.data(), 30);
  // At 255 characters the value is left out, and the field is all zeros rather than the first 30
  // characters.
  EXPECT_EQ(std::string(30, '\0'), field);
}

TEST_F(Reads, TextAsUtf8AndAsAnsi) {
  for (uint8_t fill : kFills) {
    std::string buffer(8, static_cast<char>(fill));
    int32_t length = 8;
    // true asks for UTF-8: café is 5 bytes and the zero follows at index 5; unlike ReadWide, the
    // reported length counts no terminator.
    EXPECT_EQ(0, tags.ReadText(u"Title", buffer.data(), &length, true));
    EXPECT_EQ(5, length);
    EXPECT_EQ(std::string("caf\xC3\xA9\0", 6), buffer.substr(0, 6));
    EXPECT_EQ(std::string(2, static_cast<char>(fill)), buffer.substr(6));

    buffer.assign(8, static_cast<char>(fill));
    length = 8;
    // false asks for ANSI: é becomes E9, so 4 bytes and then the zero.
    EXPECT_EQ(0, tags.ReadText(u"Title", buffer.data(), &length, false));
    EXPECT_EQ(4, length);
    EXPECT_EQ(std::string("caf\xE9\0", 5), buffer.substr(0, 5));
  }
}

TEST(ReadsText, ValueDecodedByTheTagVersion) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  MemoryFile apeFile(Join({Audio(100), ApeTag({Item("Title", "\xC3\xA9")})}));
  FileTags ape(&apeFile, true);
  char buffer[8];
  int32_t length = 8;
  // In a version-2000 tag the bytes are already UTF-8 and come back unchanged, 2 bytes long.
  EXPECT_EQ(0, ape.ReadText(u"Title", buffer, &length, true));
  EXPECT_EQ(2, length);
  EXPECT_EQ("\xC3\xA9", std::string(buffer));

  // Bytes put as they are into a store that no version-2000 tag filled read
  // as ANSI.
  MemoryFile plainFile(Audio(100));
  FileTags plain(&plainFile, true);
  // Flag 0 bytes put raw into a store that no version-2000 tag filled.
  plain.PutBinary(u"Title", "\xC3\xA9", 2, 0);
  length = 8;
  EXPECT_EQ(0, plain.ReadText(u"Title", buffer, &length, true));
  EXPECT_EQ(4, length);  // read as two 1252 characters first
  // C3 and A9, each read as a 1252 character and then encoded as UTF-8, take two bytes apiece: C3
  // 83 C2 A9.
  EXPECT_EQ("\xC3\x83\xC2\xA9", std::string(buffer));
}

TEST(ReadsText, RegressionTextTheStoreMadeReadsAsUtf8WhateverTheTag) {
  const ScopedAnsiCodePage pin(kCodePageWindows1252);
  struct Row {
    const char* why;
    Bytes file;
  };
  const Row rows[] = {
      {"no tag", Audio(100)},
      {"an ID3v1 block", Join({Audio(100), Id3v1({.title = "x"})})},
      {"an APE tag of version 1000", Join({Audio(100), ApeTag({Item("Album", "A")}, false, 1000)})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(row.file);
    FileTags tags(&file, true);
    tags.PutText(u"Title", "\xC3\xA9", true);
    tags.PutText(u"Artist", "\xE9", false);  // ANSI in, UTF-8 stored
    tags.PutWide(u"Album", u"\u00E9");
    for (const char16_t* name : {u"Title", u"Artist", u"Album"}) {
      char buffer[8];
      int32_t length = 8;
      EXPECT_EQ(0, tags.ReadText(name, buffer, &length, true));
      // Whatever tag the file had, text put through PutText or PutWide reads back as the UTF-8
      // bytes C3 A9.
      EXPECT_EQ("\xC3\xA9", std::string(buffer));
    }
  }
  // The fields that an ID3v1 block loads are text the store made.
  MemoryFile file(Join({Audio(100), Id3v1({.title = "Caf\xE9"})}));
  FileTags tags(&file, true);
  char16_t wide[8];
  int32_t length = 8;
  // The block's 1252 byte E9 reads as é, not as a raw byte.
  EXPECT_EQ(0, tags.ReadWide(u"Title", wide, &length));
  EXPECT_EQ(u"Caf\u00E9", std::u16string(wide));
}

TEST_F(Reads, TextFailures) {
  std::string buffer(8, '\xFF');
  int32_t length = 8;
  EXPECT_EQ(-1, tags.ReadText(u"Nope", buffer.data(), &length, true));
  EXPECT_EQ(0, length);
  // An absent item reports length 0 and zeroes all 8 bytes.
  EXPECT_EQ(std::string(8, '\0'), buffer);

  buffer.assign(8, '\xFF');
  length = 4;  // too small already as UTF-16: ReadWide's need comes back
  EXPECT_EQ(-1, tags.ReadText(u"Title", buffer.data(), &length, true));
  EXPECT_EQ(5, length);
  // Only the 4 bytes of capacity are zeroed, and the rest keeps 0xFF.
  EXPECT_EQ(std::string(4, '\0') + std::string(4, '\xFF'), buffer);

  buffer.assign(8, '\xFF');
  length = 0;
  EXPECT_EQ(-1, tags.ReadText(u"Title", buffer.data(), &length, true));
  EXPECT_EQ(0, length);
  // With capacity 0 the call fails and writes nothing.
  EXPECT_EQ(std::string(8, '\xFF'), buffer);
}

TEST_F(Reads, RegressionTextWhoseTerminatorDoesNotFitFails) {
  for (uint8_t fill : kFills) {
    // "café" is 5 UTF-8 bytes: with capacity 5 the terminator would land
    // past the buffer.
    std::string buffer(7, static_cast<char>(fill));
    int32_t length = 5;
    EXPECT_EQ(-1, tags.ReadText(u"Title", buffer.data(), &length, true));
    // When the terminator does not fit, the call reports 0, not the need, and zeroes the 5 bytes.
    EXPECT_EQ(0, length);
    EXPECT_EQ(std::string(5, '\0') + std::string(2, static_cast<char>(fill)), buffer);
    // Capacity 6 holds the 5 bytes and the zero.
    length = 6;
    EXPECT_EQ(0, tags.ReadText(u"Title", buffer.data(), &length, true));
    EXPECT_EQ(5, length);
  }
}

TEST(ReadsScanFirst, EveryReadLoadsAnUnscannedStore) {
  MemoryFile file(Join({Audio(100), ApeTag({Item("Title", "T")})}));
  // Built with false, so no scan has run, and the read itself must load the tag.
  FileTags tags(&file, false);
  char buffer[4];
  int32_t length = 4;
  EXPECT_EQ(0, tags.ReadText(u"Title", buffer, &length, true));
  EXPECT_TRUE(tags.scanned());
}

}  // namespace
}  // namespace orvane::tags
