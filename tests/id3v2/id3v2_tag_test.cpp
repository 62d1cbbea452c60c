/*
 * Round-trips ID3v2 tags through WriteTag, UpdateTag, ReadTag and StripTag on small MP3 files
 * built in a per-test temporary folder. Each call returns false on failure and leaves a message in
 * problem_. The tests check which frames each version writes, and that APE and ID3v1 tags at the
 * end survive byte for byte. They also check that padding lets later edits keep the file's size,
 * that UpdateTag touches only the keys it is given and keeps the tag's version, and that empty
 * values remove the tag.
 */
#include "id3v2/id3v2_tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/tag_bytes.h"

namespace orvane::id3v2 {
namespace {

using test_support::Bytes;
using test_support::Id3v1;
using test_support::Id3v1Fields;
using test_support::Item;
using test_support::Join;

// MPEG-1 Layer III frames, 128 kbps at 44.1 kHz: 417 bytes each, silent.
Bytes Mp3Frames(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    // Only the first four bytes of each frame are set; the rest stay zero.
    Bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x64;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// The end tags of a file that the player's plug-in and lame tagged.
Bytes EndTags() {
  // The APE tag comes before the ID3v1 block, the order in which both sit at the end of a file.
  return Join({test_support::ApeTag({Item("Title", "Ape title"), Item("Artist", "Ape artist")},
                                     true),
               Id3v1({.title = "V1 title", .artist = "V1 artist"})});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool EndsWith(const Bytes& bytes, const Bytes& tail) {
  // A file shorter than the tail is false, so the comparison never starts before the file's first
  // byte.
  return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

// The text of the first frame with that id; "" when there is none.
std::string FrameText(const TagRead& tag, const std::string& id) {
  for (const Frame& frame : tag.frames) {
    // The first frame with the id wins; later frames with the same id are ignored.
    if (frame.id == id) return frame.text;
  }
  return {};
}

bool HasFrame(const TagRead& tag, const std::string& id) {
  return std::any_of(tag.frames.begin(), tag.frames.end(),
                     [&](const Frame& f) { return f.id == id; });
}

Values SongValues() {
  Values values;
  // Two artists show how each version stores a list. REPLAYGAIN_TRACK_GAIN is expected to come
  // back in a TXXX frame under its own key.
  values.properties = {
      {"TITLE", {"Caf\xC3\xA9 song"}},
      {"ARTIST", {"One", "Two"}},
      {"ALBUMARTIST", {"Various"}},
      {"ALBUM", {"The album \xE6\x97\xA5"}},
      {"TRACKNUMBER", {"3/12"}},
      {"DISCNUMBER", {"1/2"}},
      {"DATE", {"1999"}},
      {"GENRE", {"Rock"}},
      {"COMMENT", {"A comment"}},
      {"COMPOSER", {"Someone"}},
      {"REPLAYGAIN_TRACK_GAIN", {"-6.48 dB"}},
  };
  // A few arbitrary bytes stand in for the image; the tests compare them exactly after reading
  // them back.
  values.frontCover = Picture{"image/png", "", {0x89, 'P', 'N', 'G', 0x00, 0xFF, 0x10}};
  return values;
}

class Id3v2TagTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, and song_ lives inside it. problem_ receives the message of any
  // call that fails.
  test_support::TempFolder folder_{"orvane-id3v2-"};
  std::filesystem::path song_ = folder_.path() / "song.mp3";
  std::string problem_;
};

TEST_F(Id3v2TagTest, WritesTheFramesEachVersionHas) {
  struct Row {
    Version version;
    int major;
    const char* yearFrame;
    const char* artists;  // what one frame holds of two artists
    const char* why;
  };
  const Row rows[] = {
      {Version::k23, 3, "TYER", "One/Two", "2.3: the year frame, values joined by a slash"},
      {Version::k24, 4, "TDRC", "One Two", "2.4: the recording time, values kept apart"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The file is rewritten for every row, so a row never starts from the previous row's tag.
    WriteFile(song_, Mp3Frames(20));
    ASSERT_TRUE(WriteTag(song_.string(), SongValues(), row.version, &problem_)) << problem_;
    TagRead tag;
    ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
    EXPECT_TRUE(tag.present);
    EXPECT_EQ(row.major, tag.version);
    EXPECT_EQ("Caf\xC3\xA9 song", FrameText(tag, "TIT2"));
    EXPECT_EQ(row.artists, FrameText(tag, "TPE1"));  // TagLib shows 2.4's list space-separated
    EXPECT_EQ("Various", FrameText(tag, "TPE2"));
    EXPECT_EQ("The album \xE6\x97\xA5", FrameText(tag, "TALB"));
    EXPECT_EQ("3/12", FrameText(tag, "TRCK"));
    EXPECT_EQ("1/2", FrameText(tag, "TPOS"));
    // The frames are listed as the file holds them: a 2.3 tag's year is
    // TYER, not the 2.4 recording time that TagLib reads it as.
    EXPECT_EQ("1999", FrameText(tag, row.yearFrame));
    const Bytes bytes = test_support::ReadBytes(song_);
    const std::string yearId = row.yearFrame;
    // The id is also searched in the raw bytes, so the check does not rest on TagLib's reading of
    // the frame alone.
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), yearId.begin(), yearId.end()));
    EXPECT_EQ("Rock", FrameText(tag, "TCON"));
    EXPECT_EQ("Someone", FrameText(tag, "TCOM"));
    EXPECT_TRUE(HasFrame(tag, "COMM"));
    EXPECT_TRUE(HasFrame(tag, "TXXX"));
    ASSERT_TRUE(tag.values.frontCover.has_value());
    EXPECT_EQ(SongValues().frontCover->data, tag.values.frontCover->data);
    EXPECT_EQ("image/png", tag.values.frontCover->mimeType);
    EXPECT_EQ(std::vector<std::string>{"-6.48 dB"}, tag.values.properties["REPLAYGAIN_TRACK_GAIN"]);
  }
}

TEST_F(Id3v2TagTest, Version23TextIsUtf16) {
  WriteFile(song_, Mp3Frames(20));
  ASSERT_TRUE(WriteTag(song_.string(), SongValues(), Version::k23, &problem_)) << problem_;
  const Bytes bytes = test_support::ReadBytes(song_);
  ASSERT_GE(bytes.size(), 10u);
  // The first five bytes are the "ID3" mark, major version 3 and revision 0.
  EXPECT_EQ(Bytes({'I', 'D', '3', 3, 0}), Bytes(bytes.begin(), bytes.begin() + 5));
  const Bytes id = {'T', 'I', 'T', '2'};
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  ASSERT_NE(bytes.end(), at);
  // A 2.3 frame header is 10 bytes (4 of id, 4 of size, 2 of flags), so offset 10 is the body's
  // first byte.
  EXPECT_EQ(1, at[10]);  // the frame's encoding byte: UTF-16 with a byte order mark
}

// The tags at the end are ours and the plug-in's; TagLib must leave them
// byte for byte, whether its tag fits in place or the file grows.
TEST_F(Id3v2TagTest, EndTagsStayByteForByte) {
  const Bytes audio = Mp3Frames(30);
  const Bytes original = Join({audio, EndTags()});
  WriteFile(song_, original);

  // The file has no ID3v2 tag yet, so the tag goes in front of the audio and the end tags must
  // follow unchanged.
  ASSERT_TRUE(WriteTag(song_.string(), SongValues(), Version::k23, &problem_)) << problem_;
  EXPECT_TRUE(EndsWith(test_support::ReadBytes(song_), Join({audio, EndTags()})));

  Values bigger = SongValues();
  bigger.frontCover->data.assign(200000, 0x5A);  // past any padding: the file is rewritten
  // This write asks for 2.4 over the 2.3 tag; WriteTag writes the version it is given.
  ASSERT_TRUE(WriteTag(song_.string(), bigger, Version::k24, &problem_)) << problem_;
  EXPECT_TRUE(EndsWith(test_support::ReadBytes(song_), Join({audio, EndTags()})));

  bool removed = false;
  ASSERT_TRUE(StripTag(song_.string(), &removed, &problem_)) << problem_;
  EXPECT_TRUE(removed);
  // After the strip the file equals the original exactly, so neither write touched the audio or
  // the end tags.
  EXPECT_EQ(original, test_support::ReadBytes(song_));
}

// A new tag, and one that outgrows its place, get room to spare: the next
// edits of a few fields (the ReplayGain frames, a longer title) and one
// that makes the tag smaller are written where the tag stands, and the file
// keeps its size, so the audio is not written again.
TEST_F(Id3v2TagTest, LaterEditsFitInThePadding) {
  const Bytes audio = Join({Mp3Frames(20), EndTags()});
  WriteFile(song_, audio);
  Values first;
  first.properties = {{"TITLE", {"Short"}}};
  ASSERT_TRUE(WriteTag(song_.string(), first, Version::k23, &problem_)) << problem_;
  const uintmax_t size = std::filesystem::file_size(song_);
  // A tag holding one short title still leaves the file at least 4096 bytes larger than the audio,
  // which is the room the later rows rely on.
  EXPECT_GE(size, audio.size() + 4096) << "the new tag has no room for later edits";
  struct Row {
    Properties changes;
    const char* why;
  };
  const Row rows[] = {
      {{{"TITLE", {std::string(300, 'T')}}, {"ARTIST", {"Someone else"}}}, "longer fields"},
      {{{"REPLAYGAIN_TRACK_GAIN", {"-6.48 dB"}}, {"REPLAYGAIN_TRACK_PEAK", {"0.988553"}},
        {"REPLAYGAIN_ALBUM_GAIN", {"-7.01 dB"}}, {"REPLAYGAIN_ALBUM_PEAK", {"1.000000"}}},
       "the ReplayGain frames"},
      {{{"TITLE", {"S"}}, {"ARTIST", {}}}, "a smaller tag"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(UpdateTag(song_.string(), row.changes, Version::k23, &problem_)) << problem_;
    // An unchanged size means each edit was written where the tag stands.
    EXPECT_EQ(size, std::filesystem::file_size(song_));
    EXPECT_TRUE(EndsWith(test_support::ReadBytes(song_), audio));
  }
  TagRead read;
  ASSERT_TRUE(ReadTag(song_.string(), &read, &problem_)) << problem_;
  EXPECT_EQ("S", FrameText(read, "TIT2"));
  // The ReplayGain value from the second row survives the third, since UpdateTag changes only the
  // keys it names.
  EXPECT_EQ("-6.48 dB", read.values.properties["REPLAYGAIN_TRACK_GAIN"].at(0));
}

TEST_F(Id3v2TagTest, RewriteReplacesEveryFrame) {
  WriteFile(song_, Mp3Frames(20));
  ASSERT_TRUE(WriteTag(song_.string(), SongValues(), Version::k23, &problem_)) << problem_;
  Values fewer;
  fewer.properties = {{"TITLE", {"Only"}}};
  ASSERT_TRUE(WriteTag(song_.string(), fewer, Version::k23, &problem_)) << problem_;
  TagRead tag;
  ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
  // WriteTag replaces the whole tag: only TIT2 is left and the cover is gone.
  ASSERT_EQ(1u, tag.frames.size());
  EXPECT_EQ("TIT2", tag.frames[0].id);
  EXPECT_EQ("Only", tag.frames[0].text);
  EXPECT_FALSE(tag.values.frontCover.has_value());
}

TEST_F(Id3v2TagTest, UpdateChangesOnlyWhatItNames) {
  // An edit of one value must not cost a file its cover or its version.
  struct Row {
    Version written;
    Version asked;
    int major;
    const char* why;
  };
  const Row rows[] = {
      {Version::k23, Version::k24, 3, "a 2.3 tag stays 2.3"},
      {Version::k24, Version::k23, 4, "a 2.4 tag stays 2.4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes audio = Join({Mp3Frames(20), EndTags()});
    WriteFile(song_, audio);
    ASSERT_TRUE(WriteTag(song_.string(), SongValues(), row.written, &problem_)) << problem_;
    // COMPOSER with an empty list asks for its frame to be removed; TITLE is replaced.
    const Properties changes = {{"TITLE", {"New title"}}, {"COMPOSER", {}}};
    // The version asked differs from the one written. The tag keeps its existing version, as the
    // major checked below shows.
    ASSERT_TRUE(UpdateTag(song_.string(), changes, row.asked, &problem_)) << problem_;
    TagRead tag;
    ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
    EXPECT_EQ(row.major, tag.version);
    EXPECT_EQ("New title", FrameText(tag, "TIT2"));
    EXPECT_FALSE(HasFrame(tag, "TCOM"));
    EXPECT_EQ("Various", FrameText(tag, "TPE2"));
    ASSERT_TRUE(tag.values.frontCover.has_value());
    EXPECT_EQ(SongValues().frontCover->data, tag.values.frontCover->data);
    EXPECT_EQ(std::vector<std::string>{"-6.48 dB"}, tag.values.properties["REPLAYGAIN_TRACK_GAIN"]);
    EXPECT_TRUE(EndsWith(test_support::ReadBytes(song_), audio));
  }
  // A file without a tag gets one of the version asked for.
  WriteFile(song_, Mp3Frames(20));
  // With no tag present, the version asked for is the one written.
  ASSERT_TRUE(UpdateTag(song_.string(), {{"TITLE", {"T"}}}, Version::k24, &problem_)) << problem_;
  TagRead tag;
  ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
  EXPECT_EQ(4, tag.version);
  EXPECT_EQ("T", FrameText(tag, "TIT2"));
}

TEST_F(Id3v2TagTest, EmptyValuesLeaveNoTag) {
  const Bytes original = Join({Mp3Frames(20), EndTags()});
  WriteFile(song_, original);
  ASSERT_TRUE(WriteTag(song_.string(), SongValues(), Version::k23, &problem_)) << problem_;
  // Writing empty Values removes the tag entirely, leaving the file byte for byte as it was before
  // the first write.
  ASSERT_TRUE(WriteTag(song_.string(), Values{}, Version::k23, &problem_)) << problem_;
  TagRead tag;
  ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
  EXPECT_FALSE(tag.present);
  EXPECT_EQ(original, test_support::ReadBytes(song_));
}

TEST_F(Id3v2TagTest, FileWithoutTagReadsAsNone) {
  WriteFile(song_, Join({Mp3Frames(20), EndTags()}));
  TagRead tag;
  ASSERT_TRUE(ReadTag(song_.string(), &tag, &problem_)) << problem_;
  EXPECT_FALSE(tag.present);
  EXPECT_TRUE(tag.frames.empty());
  // removed starts true, so the check shows that StripTag sets it to false itself.
  bool removed = true;
  ASSERT_TRUE(StripTag(song_.string(), &removed, &problem_)) << problem_;
  EXPECT_FALSE(removed);
}

TEST_F(Id3v2TagTest, MissingFileIsAProblem) {
  TagRead tag;
  EXPECT_FALSE(ReadTag((folder_.path() / "none.mp3").string(), &tag, &problem_));
  // The message names the file that could not be read.
  EXPECT_NE(std::string::npos, problem_.find("none.mp3"));
  EXPECT_FALSE(WriteTag((folder_.path() / "none.mp3").string(), SongValues(), Version::k23,
                        &problem_));
}

}  // namespace
}  // namespace orvane::id3v2
