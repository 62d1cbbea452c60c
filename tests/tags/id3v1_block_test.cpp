/*
 * Checks the ID3v1 helpers: the 148-name genre table and the mapping from genre text to byte and
 * back, the parsing and formatting of the track byte, and the fitting of wide text into
 * fixed-width byte fields without splitting a character. It also checks the marker and the offsets
 * of the fixed 128-byte layout. Most tests loop over tables of rows and label each row with
 * SCOPED_TRACE, so a failure names the case that broke.
 */
#include "tags/id3v1_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"
#include "tags/genre_names.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

// Spot-checks the notable entries, then requires every name to be present, non-empty and distinct.
TEST(GenreNames, HasAllEntriesWithTheirOddSpellings) {
  ASSERT_EQ(148, kGenreCount);
  struct Row {
    int index;
    const char16_t* name;
    const char* why;
  };
  const Row rows[] = {
      {0, u"Blues", "the first"},
      {17, u"Rock", "the one most files carry"},
      {67, u"Psychadelic", "spelled so by files and peers"},
      {93, u"Psychedelic Rock", "while this one is spelled right"},
      {133, u"Black Punk", "among the late additions"},
      {136, u"Christian Gangsta", "no longer form"},
      {140, u"Contemporary C", "fourteen characters"},
      {147, u"SynthPop", "the last"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(std::u16string(row.name), kGenreNames[row.index]);
  }
  std::set<std::u16string> distinct;
  for (int i = 0; i < kGenreCount; ++i) {
    ASSERT_NE(nullptr, kGenreNames[i]) << i;
    EXPECT_NE(u"", std::u16string(kGenreNames[i])) << i;
    distinct.insert(kGenreNames[i]);
  }
  // Forcing the 148 names into a set catches any duplicate, since a repeat would shrink the set.
  EXPECT_EQ(148u, distinct.size());
}

TEST(GenreNames, EveryEntryAsFilesAndOtherReadersSpellIt) {
  struct Row {
    int index;
    const char16_t* name;
    // The default lets most rows give only an index and a name.
    const char* why = "";  // what sets the row apart, if anything
  };
  // Written out here, apart from the product's table: a typo in either fails.
  const Row rows[] = {
      {0, u"Blues"},
      {1, u"Classic Rock"},
      {2, u"Country"},
      {3, u"Dance"},
      {4, u"Disco"},
      {5, u"Funk"},
      {6, u"Grunge"},
      {7, u"Hip-Hop"},
      {8, u"Jazz"},
      {9, u"Metal"},
      {10, u"New Age"},
      {11, u"Oldies"},
      {12, u"Other"},
      {13, u"Pop"},
      {14, u"R&B"},
      {15, u"Rap"},
      {16, u"Reggae"},
      {17, u"Rock"},
      {18, u"Techno"},
      {19, u"Industrial"},
      {20, u"Alternative"},
      {21, u"Ska"},
      {22, u"Death Metal"},
      {23, u"Pranks"},
      {24, u"Soundtrack"},
      {25, u"Euro-Techno"},
      {26, u"Ambient"},
      {27, u"Trip-Hop"},
      {28, u"Vocal"},
      {29, u"Jazz+Funk"},
      {30, u"Fusion"},
      {31, u"Trance"},
      {32, u"Classical"},
      {33, u"Instrumental"},
      {34, u"Acid"},
      {35, u"House"},
      {36, u"Game"},
      {37, u"Sound Clip"},
      {38, u"Gospel"},
      {39, u"Noise"},
      {40, u"AlternRock", "one word"},
      {41, u"Bass"},
      {42, u"Soul"},
      {43, u"Punk"},
      {44, u"Space"},
      {45, u"Meditative"},
      {46, u"Instrumental Pop"},
      {47, u"Instrumental Rock"},
      {48, u"Ethnic"},
      {49, u"Gothic"},
      {50, u"Darkwave"},
      {51, u"Techno-Industrial"},
      {52, u"Electronic"},
      {53, u"Pop-Folk"},
      {54, u"Eurodance"},
      {55, u"Dream"},
      {56, u"Southern Rock"},
      {57, u"Comedy"},
      {58, u"Cult"},
      {59, u"Gangsta"},
      {60, u"Top 40"},
      {61, u"Christian Rap"},
      {62, u"Pop/Funk"},
      {63, u"Jungle"},
      {64, u"Native American"},
      {65, u"Cabaret"},
      {66, u"New Wave"},
      {67, u"Psychadelic", "spelled so by files and other readers"},
      {68, u"Rave"},
      {69, u"Showtunes"},
      {70, u"Trailer"},
      {71, u"Lo-Fi"},
      {72, u"Tribal"},
      {73, u"Acid Punk"},
      {74, u"Acid Jazz"},
      {75, u"Polka"},
      {76, u"Retro"},
      {77, u"Musical"},
      {78, u"Rock & Roll"},
      {79, u"Hard Rock"},
      {80, u"Folk"},
      {81, u"Folk-Rock"},
      {82, u"National Folk"},
      {83, u"Swing"},
      {84, u"Fast Fusion"},
      {85, u"Bebop"},
      {86, u"Latin"},
      {87, u"Revival"},
      {88, u"Celtic"},
      {89, u"Bluegrass"},
      {90, u"Avantgarde"},
      {91, u"Gothic Rock"},
      {92, u"Progressive Rock"},
      {93, u"Psychedelic Rock", "while this one is spelled right"},
      {94, u"Symphonic Rock"},
      {95, u"Slow Rock"},
      {96, u"Big Band"},
      {97, u"Chorus"},
      {98, u"Easy Listening"},
      {99, u"Acoustic"},
      {100, u"Humour"},
      {101, u"Speech"},
      {102, u"Chanson"},
      {103, u"Opera"},
      {104, u"Chamber Music"},
      {105, u"Sonata"},
      {106, u"Symphony"},
      {107, u"Booty Bass"},
      {108, u"Primus"},
      {109, u"Porn Groove"},
      {110, u"Satire"},
      {111, u"Slow Jam"},
      {112, u"Club"},
      {113, u"Tango"},
      {114, u"Samba"},
      {115, u"Folklore"},
      {116, u"Ballad"},
      {117, u"Power Ballad"},
      {118, u"Rhythmic Soul"},
      {119, u"Freestyle"},
      {120, u"Duet"},
      {121, u"Punk Rock"},
      {122, u"Drum Solo"},
      {123, u"Acapella"},
      {124, u"Euro-House"},
      {125, u"Dance Hall"},
      {126, u"Goa"},
      {127, u"Drum & Bass"},
      {128, u"Club House"},
      {129, u"Hardcore"},
      {130, u"Terror"},
      {131, u"Indie"},
      {132, u"BritPop", "one word"},
      {133, u"Black Punk"},
      {134, u"Polsk Punk"},
      {135, u"Beat"},
      {136, u"Christian Gangsta", "no longer form"},
      {137, u"Heavy Metal"},
      {138, u"Black Metal"},
      {139, u"Crossover"},
      {140, u"Contemporary C", "fourteen characters, no longer form"},
      {141, u"Christian Rock"},
      {142, u"Merengue"},
      {143, u"Salsa"},
      {144, u"Thrash Metal"},
      {145, u"Anime"},
      {146, u"JPop", "one word"},
      {147, u"SynthPop", "one word"},
  };
  // Matching the row count to kGenreCount means no table entry goes unchecked.
  ASSERT_EQ(static_cast<size_t>(kGenreCount), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE("genre " + std::to_string(row.index) + " " + row.why);
    EXPECT_EQ(std::u16string(row.name), kGenreNames[row.index]);
    // Each row is checked twice: against the raw table and through the loading path.
    EXPECT_EQ(std::u16string(row.name), GenreTextFromByte(static_cast<uint8_t>(row.index)));
  }
}

// Round trip: since lookup ignores case, a name that matched an earlier entry would return the
// wrong index here.
TEST(GenreNames, EveryNameWritesItsOwnIndex) {
  for (int i = 0; i < kGenreCount; ++i) {
    EXPECT_EQ(i, GenreByteFromText(kGenreNames[i])) << i;
    EXPECT_EQ(std::u16string(kGenreNames[i]), GenreTextFromByte(static_cast<uint8_t>(i)));
  }
}

TEST(Id3v1Genre, Loading) {
  EXPECT_EQ(std::u16string(u"Rock"), GenreTextFromByte(17));
  EXPECT_EQ(std::u16string(u"SynthPop"), GenreTextFromByte(147));
  // Any byte past the last index, 147, loads as "Undefined", whether it is 148 or 255.
  EXPECT_EQ(std::u16string(u"Undefined"), GenreTextFromByte(148));
  EXPECT_EQ(std::u16string(u"Undefined"), GenreTextFromByte(255));
}

// Lookup compares the whole text, folds only ASCII case and trims nothing. A miss, empty text or
// null gives 255, which loads back as "Undefined". For example, "Psychedelic" misses because the
// table spells entry 67 "Psychadelic".
TEST(Id3v1Genre, WritingTable) {
  struct Row {
    const char16_t* text;
    int genre;
    const char* why;
  };
  const Row rows[] = {
      {u"Rock", 17, "as listed"},
      {u"rock", 17, "lower case"},
      {u"ROCK", 17, "upper case"},
      {u"r&b", 14, "a name with a symbol"},
      {u"Undefined", 255, "loads back as \"Undefined\""},
      {u"", 255, "empty"},
      {u"Rock ", 255, "the whole text must match"},
      {u" Rock", 255, "a leading blank"},
      {u"Psychedelic", 255, "only the odd spelling is a genre"},
      {u"psychadelic", 67, "the odd spelling, any case"},
      {u"R\u00D6ck", 255, "only ASCII letters fold"},
      {nullptr, 255, "no text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.genre, GenreByteFromText(row.text));
  }
}

// Parsing skips leading white space and takes an optional sign that must touch the digits. It
// reads digits up to the first non-digit and keeps the low 8 bits. For example, 300 = 256 + 44
// gives 44, -1 gives 255, and 2^32 + 1 gives 1. Since 10^20 is a multiple of 256, 10^20 - 1 gives
// 255, so the result must not depend on integer overflow.
TEST(Id3v1Track, WritingTable) {
  struct Row {
    const char16_t* text;
    int track;
    const char* why;
  };
  const Row rows[] = {
      {u"7", 7, "a plain number"},
      {u"3/12", 3, "digits up to the first other character"},
      {u"300", 44, "low 8 bits"},
      {u"-1", 255, "negative: low 8 bits of the two's complement"},
      {u"-256", 0, "negative, low 8 bits zero"},
      {u"+12", 12, "a plus sign"},
      {u"  \t\n42", 42, "leading white space"},
      {u"x5", 0, "no digits"},
      {u"", 0, "empty"},
      {u"- 5", 0, "the sign must touch the digits"},
      {u"99999999999999999999", 255, "10^20 - 1, low 8 bits; no overflow"},
      {u"4294967297", 1, "2^32 + 1"},
      {nullptr, 0, "no text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.track, TrackByteFromText(row.text));
  }
}

TEST(Id3v1Track, LoadingGivesUnsignedDecimal) {
  EXPECT_EQ("0", TrackTextFromByte(0));
  EXPECT_EQ("7", TrackTextFromByte(7));
  EXPECT_EQ("255", TrackTextFromByte(255));
  // Every byte value must survive formatting and re-parsing unchanged.
  for (int i = 0; i < 256; ++i) {
    const std::string text = TrackTextFromByte(static_cast<uint8_t>(i));
    const std::u16string wide(text.begin(), text.end());
    EXPECT_EQ(i, TrackByteFromText(wide.c_str()));
  }
}

TEST(Id3v1FieldText, RegressionAFieldIsNeverCutInsideACharacter) {
  // UTF-8 stands in for every code page whose characters take several bytes.
  struct Row {
    std::u16string text;
    size_t width;
    std::string bytes;
    const char* why;
  };
  const Row rows[] = {
      {u"abc", 3, "abc", "fits exactly"},
      {u"abcd", 3, "abc", "one letter too many"},
      {u"ab\u00E9", 4, "ab\xC3\xA9", "a two-byte character fits"},
      {u"ab\u00E9", 3, "ab", "not \"ab\\xC3\""},
      {u"a\u20ACb", 3, "a", "three bytes do not fit in two"},
      {u"a\u20ACb", 4, "a\xE2\x82\xAC", "three bytes fit in three"},
      {u"\xD83D\xDE00x", 5, "", "a pair is one character: both halves or none"},
      {u"\xD83D\xDE00x", 6, "\xED\xA0\xBD\xED\xB8\x80", "both halves fit"},
      {u"\u00E9\u00E9\u00E9", 0, "", "no room at all"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.bytes, FitWholeCharacters(row.text.c_str(), row.width, platform::WideToUtf8));
  }
}

TEST(Id3v1FieldText, InTheId3v1CodePage) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  EXPECT_EQ("Caf\xE9 \x80", Id3v1FieldText(u"Caf\u00E9 \u20AC", 30));
  EXPECT_EQ("Caf", Id3v1FieldText(u"Caf\u00E9 \u20AC", 3));
  // A character outside the code page becomes '?'.
  EXPECT_EQ("a?b", Id3v1FieldText(u"a\u4E2Db", 30));  // not in the code page
  EXPECT_EQ("", Id3v1FieldText(u"abc", 0));
  EXPECT_EQ("", Id3v1FieldText(nullptr, 30));
}

TEST(Id3v1Block, MarkerIsThreeBytesAlone) {
  uint8_t block[kId3v1Bytes];
  for (uint8_t fill : test_support::kFills) {
    std::memset(block, fill, sizeof block);
    // Whatever fill came before, clearing must leave the marker in the first three bytes and zeros
    // everywhere after.
    ClearId3v1(block);
    EXPECT_TRUE(IsId3v1Marker(block));
    for (int i = 3; i < kId3v1Bytes; ++i) EXPECT_EQ(0, block[i]) << i;
  }
  const uint8_t tag[] = {'T', 'A', 'G'};
  const uint8_t lower[] = {'T', 'A', 'g'};
  EXPECT_TRUE(IsId3v1Marker(tag));
  // The marker match is case-sensitive, and it needs only the three-byte arrays here, so it looks
  // at no more than three bytes.
  EXPECT_FALSE(IsId3v1Marker(lower));
}

// The map's order is not the layout's order. In the layout, the fields tile bytes 3 to 124 with no
// gap: 3+30=33, 33+30=63, 63+30=93, 93+4=97 and 97+28=125. The zero byte, track and genre then
// fill 125 to 127.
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
