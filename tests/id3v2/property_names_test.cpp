/*
 * Tables check three name mappings between properties and APE items. ApeItemName turns a property
 * into an APE item key, PropertyForApeItem maps a key back, and CarriedFromSource rewrites a
 * source's properties before they are carried over. Each row carries its reason, which
 * SCOPED_TRACE attaches to a failing EXPECT_EQ.
 */
#include "id3v2/property_names.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::id3v2 {
namespace {

// A few properties get player-style names and the rest pass through unchanged. The empty string
// means refused: one character, 256 characters, "TAG" or "oggs" in any case, or bytes outside
// printable ASCII. The 255-character row pins the upper bound as inclusive.
TEST(PropertyNames, ApeItemNames) {
  struct Row {
    std::string property;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {"TITLE", "Title", "the plug-in's own name"},
      {"ALBUMARTIST", "Album Artist", "as players name it in APE"},
      {"DATE", "Year", "the plug-in's own name"},
      {"TRACKNUMBER", "Track", "the plug-in's own name"},
      {"DISCNUMBER", "Disc", "as players name it in APE"},
      {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", "kept as it is"},
      {"MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_ALBUMID", "the rest kept as it is"},
      {"X", "", "one character is too short"},
      {"TAG", "", "reserved"},
      {"oggs", "", "reserved, in any case"},
      {std::string("CAF\xC3\x89"), "", "not printable ASCII"},
      {std::string(256, 'A'), "", "too long"},
      {std::string(255, 'A'), std::string(255, 'A'), "the longest name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, ApeItemName(row.property));
  }
}

// Matching ignores case, so "album artist" finds ALBUMARTIST. An item with no mapping is simply
// upper-cased.
TEST(PropertyNames, PropertyForApeItem) {
  struct Row {
    std::string item;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {"Title", "TITLE", "common"},
      {"album artist", "ALBUMARTIST", "case does not matter"},
      {"Year", "DATE", "common"},
      {"Track", "TRACKNUMBER", "common"},
      {"replaygain_track_gain", "REPLAYGAIN_TRACK_GAIN", "the rest upper-cased"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, PropertyForApeItem(row.item));
  }
}

// A total folds into its number as "3/12", from either TRACKTOTAL or TOTALTRACKS. A number that
// already has a total, like "3/10", keeps its own, and a total with no number is dropped.
// ReplayGain keys go whatever their case, all values of a key stay, and names come out
// upper-cased.
TEST(PropertyNames, CarriedFromSource) {
  struct Row {
    Properties source;
    Properties expected;
    const char* why;
  };
  const Row rows[] = {
      {{{"TRACKNUMBER", {"3"}}, {"TRACKTOTAL", {"12"}}}, {{"TRACKNUMBER", {"3/12"}}},
       "the total folded in"},
      {{{"TRACKNUMBER", {"3"}}, {"TOTALTRACKS", {"12"}}}, {{"TRACKNUMBER", {"3/12"}}},
       "the other spelling of the total"},
      {{{"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}}}, {{"DISCNUMBER", {"1/2"}}}, "discs too"},
      {{{"TRACKNUMBER", {"3/10"}}, {"TRACKTOTAL", {"12"}}}, {{"TRACKNUMBER", {"3/10"}}},
       "a number with its total keeps it"},
      {{{"TRACKTOTAL", {"12"}}}, {}, "a total without a number goes"},
      {{{"REPLAYGAIN_TRACK_GAIN", {"-6.00 dB"}}, {"replaygain_album_peak", {"1.0"}},
        {"TITLE", {"T"}}},
       {{"TITLE", {"T"}}},
       "the source's loudness does not describe the MP3"},
      {{{"ARTIST", {"A", "B"}}}, {{"ARTIST", {"A", "B"}}}, "several values kept"},
      {{{"albumartist", {"X"}}}, {{"ALBUMARTIST", {"X"}}}, "names upper-cased"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, CarriedFromSource(row.source));
  }
}

}  // namespace
}  // namespace orvane::id3v2
