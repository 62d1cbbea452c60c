// The ReplayGain items: their text as players parse it, and their writing
// into a tag that already holds other items and older gains.
#include "audio/replay_gain.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::audio {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Item;
using test_support::Join;
using test_support::MemoryFile;

// GainText always shows a sign, two decimals and " dB". Values that round to zero come out as
// "+0.00", never "-0.00", while -0.006 rounds away from zero to -0.01.
TEST(ReplayGainText, GainHasTwoDecimalsASignAndDecibels) {
  const struct {
    double gain;
    const char* text;
    const char* why;
  } rows[] = {
      {5.0, "+5.00 dB", "a positive gain carries its sign"},
      {-6.48, "-6.48 dB", "negative"},
      {-0.5, "-0.50 dB", "below one decibel: a leading zero"},
      {0.0, "+0.00 dB", "zero is positive"},
      {-0.004, "+0.00 dB", "rounds to zero: no \"-0.00\""},
      {0.004, "+0.00 dB", "rounds down to zero"},
      {-0.006, "-0.01 dB", "rounds away from zero"},
      {88.5, "+88.50 dB", "two digits before the point"},
      {-100.25, "-100.25 dB", "three digits before the point"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(GainText(row.gain), row.text);
  }
}

// PeakText has no sign and six decimals. A true peak above 1.0 is kept as it is rather than held
// at full scale, so 1.2345678 is written as 1.234568.
TEST(ReplayGainText, PeakIsALinearRatioWithSixDecimals) {
  const struct {
    double peak;
    const char* text;
    const char* why;
  } rows[] = {
      {0.988525, "0.988525", "six decimals as they are"},
      {1.0, "1.000000", "full scale"},
      {0.0, "0.000000", "silence"},
      {1.2345678, "1.234568", "a true peak above full scale, rounded"},
      {0.0000004, "0.000000", "below the last decimal"},
      {0.0708, "0.070800", "padded with zeros"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(PeakText(row.peak), row.text);
  }
}

// Both rows fit a reference of -18 minus the loudness: -18 - (-23) = +5 and -18 - (-11.52) =
// -6.48.
TEST(ReplayGainText, GainIsReferenceMinusLoudness) {
  EXPECT_DOUBLE_EQ(GainFor(-23.0), 5.0);
  EXPECT_DOUBLE_EQ(GainFor(-11.52), -6.48);
  // A measurement without loudness, such as a track too quiet to gate, gives no figures; one with
  // loudness passes both numbers on unchanged.
  EXPECT_FALSE(FiguresOf(Measurement{std::nullopt, 0.5}).has_value());
  const std::optional<GainFigures> figures = FiguresOf(Measurement{-20.0, 0.5});
  ASSERT_TRUE(figures.has_value());
  EXPECT_EQ(figures->loudness, -20.0);
  EXPECT_EQ(figures->peak, 0.5);
}

// The value of the item named name, or "<none>"; fails when there are two.
std::string Value(tags::FileTags& tags, const char16_t* name) {
  char buffer[256];
  // length goes in as the room in buffer.
  int32_t length = sizeof buffer;
  if (tags.IndexOf(name) < 0) return "<none>";
  EXPECT_EQ(tags.ReadText(name, buffer, &length, true), 0);
  return buffer;
}

TEST(ReplayGainItems, OlderGainIsReplacedAndOtherItemsKept) {
  // The track gain's name is in lower case while the other ReplayGain items are upper case; the
  // tag holds six items in all.
  MemoryFile file(Join({Audio(500), ApeTag({Item("Title", "Song"),
                                            Item("replaygain_track_gain", "+99.00 dB"),
                                            Item("REPLAYGAIN_TRACK_PEAK", "9.999999"),
                                            Item("REPLAYGAIN_ALBUM_GAIN", "-1.00 dB"),
                                            Item("REPLAYGAIN_ALBUM_PEAK", "0.500000"),
                                            Item("Artist", "Someone")})}));
  {
    // The braces end this FileTags before a second one reads the same file back.
    tags::FileTags tags(&file, true);
    // An empty string means success. No album figures are passed, so the album items must be left
    // alone.
    EXPECT_EQ(WriteGainItems(tags, GainFigures{-12.0, 0.25}, std::nullopt), "");
  }
  tags::FileTags after(&file, true);
  EXPECT_EQ(after.itemCount(), 6);  // replaced in place, whatever the case of its name
  EXPECT_EQ(Value(after, kTrackGainItem), "-6.00 dB");
  EXPECT_EQ(Value(after, kTrackPeakItem), "0.250000");
  // A track measured alone leaves the album's figures as they were.
  EXPECT_EQ(Value(after, kAlbumGainItem), "-1.00 dB");
  EXPECT_EQ(Value(after, kAlbumPeakItem), "0.500000");
  EXPECT_EQ(Value(after, u"Title"), "Song");
  EXPECT_EQ(Value(after, u"Artist"), "Someone");
  // The 500 bytes of audio in front of the tag must come through the rewrite unchanged.
  EXPECT_EQ(Bytes(file.bytes.begin(), file.bytes.begin() + 500), Audio(500));
}

TEST(ReplayGainItems, AllFourGoIntoAFileWithoutATagInOneWrite) {
  MemoryFile file(Audio(300));
  {
    tags::FileTags tags(&file, true);
    EXPECT_EQ(WriteGainItems(tags, GainFigures{-23.0, 0.0708}, GainFigures{-20.5, 0.9}), "");
  }
  // MemoryFile counts write calls: all four items reach the file in a single write.
  EXPECT_EQ(file.writes, 1);
  tags::FileTags after(&file, true);
  EXPECT_EQ(after.itemCount(), 4);
  EXPECT_EQ(Value(after, kTrackGainItem), "+5.00 dB");
  EXPECT_EQ(Value(after, kTrackPeakItem), "0.070800");
  // An album loudness of -20.5 gives -18 - (-20.5) = +2.50 dB.
  EXPECT_EQ(Value(after, kAlbumGainItem), "+2.50 dB");
  EXPECT_EQ(Value(after, kAlbumPeakItem), "0.900000");
}

// With no track figures, the existing track gain stays; the album loudness of -18 gives +0.00 dB.
TEST(ReplayGainItems, AlbumItemsAloneForATrackTooQuietToMeasure) {
  MemoryFile file(Join({Audio(100), ApeTag({Item("REPLAYGAIN_TRACK_GAIN", "+1.00 dB")})}));
  {
    tags::FileTags tags(&file, true);
    EXPECT_EQ(WriteGainItems(tags, std::nullopt, GainFigures{-18.0, 0.5}), "");
  }
  tags::FileTags after(&file, true);
  EXPECT_EQ(Value(after, kAlbumGainItem), "+0.00 dB");
  EXPECT_EQ(Value(after, kTrackGainItem), "+1.00 dB");
}

TEST(ReplayGainItems, TagThatDidNotLoadWholeIsNotRewritten) {
  // The second item's name holds a byte outside printable ASCII: loading
  // stops there, and a commit would drop it and what follows.
  const Bytes tag = ApeTag({Item("Title", "Song"), Item("Bad\x01Name", "x"), Item("Artist", "A")});
  MemoryFile file(Join({Audio(100), tag}));
  const Bytes before = file.bytes;
  tags::FileTags tags(&file, true);
  const std::string why = WriteGainItems(tags, GainFigures{-20.0, 0.5}, std::nullopt);
  // Only the first of the three items loaded, so WriteGainItems refuses and reports the count
  // instead of committing.
  EXPECT_NE(why.find("only 1 of the 3 items"), std::string::npos) << why;
  // After a refusal the file is byte for byte as it was.
  EXPECT_EQ(file.bytes, before);
}

TEST(ReplayGainItems, FailedWriteIsSaidAndUndone) {
  MemoryFile file(Join({Audio(100), ApeTag({Item("Title", "Song")})}));
  const Bytes before = file.bytes;
  file.failWriteAt = 1;  // the new tag's write; putting the old one back works
  tags::FileTags tags(&file, true);
  const std::string why = WriteGainItems(tags, GainFigures{-20.0, 0.5}, std::nullopt);
  // The failure is reported in the returned text, and the earlier bytes are back in place.
  EXPECT_NE(why.find("could not be written"), std::string::npos) << why;
  EXPECT_EQ(file.bytes, before);
}

}  // namespace
}  // namespace orvane::audio
