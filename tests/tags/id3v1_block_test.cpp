#include "tags/id3v1_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tag_bytes.h"
#include "tags/genre_names.h"

namespace orvane::tags {
namespace {

TEST(GenreNames, HasAllEntriesWithTheirOddSpellings) {
  ASSERT_EQ(148, kGenreCount);
  struct Row {
    int index;
    const char16_t* name;
  };
  const Row rows[] = {
      {0, u"Blues"},
      {17, u"Rock"},
      {67, u"Psychadelic"},         // spelled so by files and peers
      {93, u"Psychedelic Rock"},    // while this one is spelled right
      {133, u"Black Punk"},
      {136, u"Christian Gangsta"},  // no longer form
      {140, u"Contemporary C"},     // fourteen characters
      {147, u"SynthPop"},
  };
  for (const Row& row : rows) EXPECT_EQ(std::u16string(row.name), kGenreNames[row.index]);
  std::set<std::u16string> distinct;
  for (int i = 0; i < kGenreCount; ++i) {
    ASSERT_NE(nullptr, kGenreNames[i]) << i;
    EXPECT_NE(u"", std::u16string(kGenreNames[i])) << i;
    distinct.insert(kGenreNames[i]);
  }
  EXPECT_EQ(148u, distinct.size());
}

TEST(GenreNames, EveryNameWritesItsOwnIndex) {
  for (int i = 0; i < kGenreCount; ++i) {
    EXPECT_EQ(i, GenreByteFromText(kGenreNames[i])) << i;
    EXPECT_EQ(std::u16string(kGenreNames[i]), GenreTextFromByte(static_cast<uint8_t>(i)));
  }
}

TEST(Id3v1Genre, Loading) {
  EXPECT_EQ(std::u16string(u"Rock"), GenreTextFromByte(17));
  EXPECT_EQ(std::u16string(u"SynthPop"), GenreTextFromByte(147));
  EXPECT_EQ(std::u16string(u"Undefined"), GenreTextFromByte(148));
  EXPECT_EQ(std::u16string(u"Undefined"), GenreTextFromByte(255));
}

TEST(Id3v1Genre, WritingTable) {
  struct Row {
    const char16_t* text;
    int genre;
  };
  const Row rows[] = {
      {u"Rock", 17},
      {u"rock", 17},
      {u"ROCK", 17},
      {u"r&b", 14},
      {u"Undefined", 255},   // loads back as "Undefined"
      {u"", 255},
      {u"Rock ", 255},       // the whole text must match
      {u" Rock", 255},
      {u"Psychedelic", 255}, // only the odd spelling is a genre
      {u"psychadelic", 67},
      {u"R\u00D6ck", 255},   // only ASCII letters fold
      {nullptr, 255},
  };
  for (const Row& row : rows) EXPECT_EQ(row.genre, GenreByteFromText(row.text));
}

TEST(Id3v1Track, WritingTable) {
  struct Row {
    const char16_t* text;
    int track;
  };
  const Row rows[] = {
      {u"7", 7},
      {u"3/12", 3},       // digits up to the first other character
      {u"300", 44},       // low 8 bits
      {u"-1", 255},
      {u"-256", 0},
      {u"+12", 12},
      {u"  \t\n42", 42},  // leading white space
      {u"x5", 0},         // no digits
      {u"", 0},
      {u"- 5", 0},        // the sign must touch the digits
      {u"99999999999999999999", 255},  // 10^20 - 1, low 8 bits; no overflow
      {u"4294967297", 1},  // 2^32 + 1
      {nullptr, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.track, TrackByteFromText(row.text))
        << (row.text ? std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text))
                     : "null");
  }
}

TEST(Id3v1Track, LoadingGivesUnsignedDecimal) {
  EXPECT_EQ("0", TrackTextFromByte(0));
  EXPECT_EQ("7", TrackTextFromByte(7));
  EXPECT_EQ("255", TrackTextFromByte(255));
  for (int i = 0; i < 256; ++i) {
    const std::string text = TrackTextFromByte(static_cast<uint8_t>(i));
    const std::u16string wide(text.begin(), text.end());
    EXPECT_EQ(i, TrackByteFromText(wide.c_str()));
  }
}

TEST(Id3v1Block, MarkerIsThreeBytesAlone) {
  uint8_t block[kId3v1Bytes];
  for (uint8_t fill : testing::kFills) {
    std::memset(block, fill, sizeof block);
    ClearId3v1(block);
    EXPECT_TRUE(IsId3v1Marker(block));
    for (int i = 3; i < kId3v1Bytes; ++i) EXPECT_EQ(0, block[i]) << i;
  }
  const uint8_t tag[] = {'T', 'A', 'G'};
  const uint8_t lower[] = {'T', 'A', 'g'};
  EXPECT_TRUE(IsId3v1Marker(tag));
  EXPECT_FALSE(IsId3v1Marker(lower));
}

TEST(Id3v1Block, FieldMapOrderAndLayout) {
  const std::u16string names[] = {u"Artist", u"Album", u"Title", u"Comment", u"Year"};
  const int offsets[] = {33, 63, 3, 97, 93};
  const int widths[] = {30, 30, 30, 28, 4};
  ASSERT_EQ(5u, std::size(kId3v1TextFields));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(names[i], kId3v1TextFields[i].itemName);
    EXPECT_EQ(offsets[i], kId3v1TextFields[i].offset);
    EXPECT_EQ(widths[i], kId3v1TextFields[i].width);
  }
  EXPECT_EQ(125, kId3v1ZeroByteAt);
  EXPECT_EQ(126, kId3v1TrackAt);
  EXPECT_EQ(127, kId3v1GenreAt);
}

}  // namespace
}  // namespace orvane::tags
