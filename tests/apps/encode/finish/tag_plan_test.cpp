// The tag plan: what a finished file's tags must hold, planned in memory and
// applied in one locked session.
#include "apps/encode/finish/tag_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_name.h"
#include "tags/file_tags.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Writes the given audio bytes, truncating the file, then adds a tag with the items when there are
// any. With no items the file is the audio alone.
void WriteTagged(const fs::path& path, const std::string& audio,
                 const std::vector<std::pair<const char16_t*, const char*>>& items) {
  std::ofstream(path, std::ios::binary) << audio;
  if (items.empty()) return;
  const std::u16string wide = platform::Utf8NameToWide(Utf8(path));
  tags::FileTags tags(wide.c_str(), true);
  for (const auto& [name, value] : items) ASSERT_EQ(tags.PutText(name, value, true), 0);
  ASSERT_EQ(tags.Commit(false), 0);
}

// Turns off only ID3v2 output and leaves every other tagOutput field at its default.
BatchSettings ApeOnly() {
  BatchSettings settings;
  settings.tagOutput.id3v2 = false;
  return settings;
}

// The plug-in writes its record's number even when none was given: the plan
// takes it out and leaves everything else as it was.
TEST(DropTrackItem, RemovesOnlyTheTrackAndKeepsTheAudio) {
  test_support::TempFolder folder("orvane-tag-plan-");
  const fs::path path = folder.path() / "x.mp3";
  const std::string audio(1000, '\x55');
  WriteTagged(path, audio, {{u"Artist", "A"}, {u"Track", "0"}});
  BatchSettings settings = ApeOnly();
  settings.tags = true;
  settings.texts.artist = "A";
  std::vector<std::string> warnings;
  // There are no gain figures and no carried values, so the plan can only come from the settings
  // and the plug-in's items.
  const TagPlan plan = PlanTags(settings, {}, {}, &warnings);
  ASSERT_EQ(ApplyTagPlan(plan, Utf8(path)), "");
  EXPECT_TRUE(warnings.empty());
  const std::u16string wide = platform::Utf8NameToWide(Utf8(path));
  tags::FileTags tags(wide.c_str(), true);
  // Only Artist is left: Track is gone and nothing else was added.
  EXPECT_EQ(tags.itemCount(), 1);
  EXPECT_EQ(tags.IndexOf(u"Track"), -1);
  EXPECT_GE(tags.IndexOf(u"Artist"), 0);
  // The size must be the audio plus the tag, so the rewrite neither grew nor cut the audio.
  EXPECT_EQ(fs::file_size(path), audio.size() + static_cast<size_t>(tags.TagBytes()));

  // A file with nothing to plan is left as it is: no tag where none was.
  const fs::path bare = folder.path() / "bare.mp3";
  WriteTagged(bare, audio, {});
  const TagPlan none = PlanTags(ApeOnly(), {}, {}, &warnings);
  // An empty plan still returns "", and the unchanged size shows that no empty tag was written.
  EXPECT_EQ(ApplyTagPlan(none, Utf8(bare)), "");
  EXPECT_EQ(fs::file_size(bare), audio.size());
}

TEST(PlanTags, EachKindGetsWhatItHoldsAndTheLastValueOfANameWins) {
  id3v2::Values carried;
  carried.properties["TRACKNUMBER"] = {"5/9"};
  carried.properties["ALBUM"] = {"Carried"};
  BatchSettings noTrack;
  noTrack.tags = true;
  noTrack.texts.artist = "A";
  BatchSettings id3v2Only;
  id3v2Only.tagOutput.ape = false;
  BatchSettings noTags;
  noTags.tagOutput.enabled = false;
  // There is a track figure but no album figure, so only the track gain and peak items are
  // planned.
  const GainItems gain{audio::GainFigures{-20.0, 0.5}, std::nullopt};
  const struct {
    BatchSettings settings;
    bool ape;
    std::vector<std::u16string> apeItems;  // in the order planned
    std::vector<std::u16string> drops;
    bool id3v2;
    const char* why;
  } rows[] = {
      {noTrack, true,
       {u"REPLAYGAIN_TRACK_GAIN", u"REPLAYGAIN_TRACK_PEAK", u"Album", u"Track"}, {}, true,
       "the source's track number replaces the plug-in's 0 rather than dropping it"},
      {id3v2Only, false, {}, {}, true,
       "ID3v2 alone: the gain items go straight into it, no APE tag in between"},
      {noTags, true, {u"REPLAYGAIN_TRACK_GAIN", u"REPLAYGAIN_TRACK_PEAK"}, {}, false,
       "no tags: the gain items alone, in the APE tag"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> warnings;
    const TagPlan plan = PlanTags(row.settings, gain, carried, &warnings);
    EXPECT_EQ(plan.ape, row.ape);
    std::vector<std::u16string> names;
    // The names are gathered in plan order, so each row checks the order as well as the set.
    for (const PlannedItem& item : plan.apeItems) names.push_back(item.name);
    EXPECT_EQ(names, row.apeItems);
    EXPECT_EQ(plan.apeDrops, row.drops);
    // ASSERT rather than EXPECT, so the dereference below only runs when an ID3v2 plan exists.
    ASSERT_EQ(plan.id3v2.has_value(), row.id3v2);
    if (row.id3v2) {
      // The same -20.0 figure gives "+2.00 dB" here as in the APE items.
      EXPECT_EQ(plan.id3v2->properties.at("REPLAYGAIN_TRACK_GAIN"),
                std::vector<std::string>{"+2.00 dB"});
    }
  }
}

// Binary data in the APE tag at the end is read as audio by decoders that
// know no APE tag: the cover goes into the ID3v2 tag only, unless asked.
TEST(PlanTags, TheCoverGoesToTheFrontOnlyUnlessAsked) {
  id3v2::Values carried;
  carried.properties["TITLE"] = {"T"};
  // A carried front cover with a MIME type, an empty description and four bytes of data.
  carried.frontCover = id3v2::Picture{"image/png", "", {0x89, 'P', 'N', 'G'}};
  BatchSettings both;
  BatchSettings asked;
  asked.tagOutput.coverInApe = true;
  BatchSettings apeOnly = ApeOnly();
  // With only APE output and a cover file given, the cover has nowhere to go by default.
  apeOnly.tagOutput.coverPath = "front.png";
  const struct Row {
    BatchSettings settings;
    bool apeCover;
    bool id3v2Cover;
    const char* warning;  // part of the one warning; "" for none
    const char* why;
  } rows[] = {
      {both, false, true, "", "by default: the ID3v2 tag alone"},
      {asked, true, true, "FFmpeg", "--ape-cover: both, with a word on what it costs"},
      {apeOnly, false, false, "--ape-cover", "--tags ape with --cover: said, not written"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> warnings;
    const TagPlan plan = PlanTags(row.settings, {}, carried, &warnings);
    bool apeCover = false;
    for (const PlannedItem& item : plan.apeItems) {
      if (item.name == u"Cover Art (Front)") {
        apeCover = true;
        // The explicit length of 14 keeps the embedded NUL. "cover.png" is 9 bytes, then 1 NUL,
        // then the 4 picture bytes.
        EXPECT_EQ(item.value, std::string("cover.png\0\x89" "PNG", 14));
      }
    }
    EXPECT_EQ(apeCover, row.apeCover);
    EXPECT_EQ(plan.id3v2 && plan.id3v2->frontCover.has_value(), row.id3v2Cover);
    // A warning whose first character is NUL marks a row that expects no warning at all.
    if (*row.warning == '\0') {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      // Exactly one warning is expected, and it must contain the row's text.
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings.front().find(row.warning), std::string::npos) << warnings.front();
    }
  }
}

}  // namespace
}  // namespace orvane::encode
