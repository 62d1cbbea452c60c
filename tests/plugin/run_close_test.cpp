// Close: the flush, the encoder's Info/Xing header, and the APEv2 tag written
// from the track's information.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_name_code_page.h"
#include "platform/text_convert.h"
#include "tags/file_tags.h"
#include "tests/plugin/ape_reader.h"
#include "tests/plugin/run_fixture.h"
#include "tests/support/file_bytes.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

TEST_F(PluginRunTest, CloseWithoutInfoTagWritesVbrHeaderByName) {
  Load("no_info_tag");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(10)), 1);
  close_();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beDeinitStream", "beCloseStream",
                                               "beWriteVBRHeader", "unload"}));
  const std::string header = LinesOf("beWriteVBRHeader").at(0);
  EXPECT_EQ(Field(header, "file"), base + ".mp3");
  EXPECT_EQ(Field(header, "size"), std::to_string(20 + kFlushBytes));
  const std::vector<uint8_t> bytes = ReadBytes(base + ".mp3");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "XING");
}

TEST_F(PluginRunTest, EmptyFlushAppendsNothing) {
  Load();
  Configure("flush_bytes 0\n");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(50)), 1);
  close_();
  EXPECT_EQ(fs::file_size(base + ".mp3"), 100u);
}

// --- The tag written at Close ---

struct TrackTexts {
  int32_t number;
  const char* title;
  const char* artist;
  const char* album;
  const char* genre;
  const char* year;
  const char* comment;
};

TEST_F(PluginRunTest, CloseTagsFileWithTrackInfo) {
  Load();
  struct Row {
    const char* why;
    TrackTexts texts;
    std::map<std::string, std::string> items;
  };
  const Row rows[] = {
      {"all seven",
       {7, "Caf\xC3\xA9 Song", "The Band", "An Album", "Jazz", "1999", "A comment"},
       {{"Title", "Caf\xC3\xA9 Song"},
        {"Artist", "The Band"},
        {"Album", "An Album"},
        {"Genre", "Jazz"},
        {"Year", "1999"},
        {"Comment", "A comment"},
        {"Track", "7"}}},
      {"no texts, track 0", {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, {{"Track", "0"}}},
      {"empty title", {1, "", "A", nullptr, nullptr, nullptr, nullptr}, {{"Artist", "A"}, {"Track", "1"}}},
      {"negative track", {-3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, {{"Track", "-3"}}},
      {"largest track", {INT32_MAX, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       {{"Track", "2147483647"}}},
      {"smallest track", {INT32_MIN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       {{"Track", "-2147483648"}}},
      // Text that is not UTF-8 is the host's ANSI text: converted, so that the
      // tag holds only UTF-8 (1252: "Zoë"; a UTF-8 locale: a replacement character).
      {"not UTF-8", {2, "Zo\xEB", nullptr, nullptr, nullptr, nullptr, nullptr},
       {{"Title", platform::AnsiToUtf8("Zo\xEB")}, {"Track", "2"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const TrackInfo info{row.texts.number, row.texts.title, row.texts.artist, row.texts.album,
                         row.texts.genre,  row.texts.year,  row.texts.comment};
    const std::string base = Base("tagged");
    ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
    const std::vector<int16_t> samples = Ramp(100);
    EXPECT_EQ(Write(samples), 1);
    EXPECT_EQ(close_(), 0);

    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->items, row.items);
    EXPECT_EQ(tag->version, 2000u);
    // A header in front of the items, as FFmpeg needs to step over the tag.
    EXPECT_TRUE(tag->hasHeader);
    EXPECT_EQ(tag->flags, 0xC0000000u);
    // The tag follows the encoder's bytes, which stay as they were.
    std::vector<uint8_t> audio = AsBytes(samples, 200);
    audio.insert(audio.end(), kFlushBytes, 0xF1);
    std::memcpy(audio.data(), "INFO", 4);
    ASSERT_EQ(tag->start, audio.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), file.begin()));
  }
}

TEST_F(PluginRunTest, NullTrackInfoLeavesFileWithoutTag) {
  Load();
  const std::string base = Base("untagged");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(100)), 1);
  close_();
  const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
  EXPECT_EQ(file.size(), 200 + kFlushBytes);
  EXPECT_FALSE(ReadApeTagAtEnd(file).has_value());
}

// Regression: a 20 MB title made a tag larger than any scan recognises (16
// MiB of items); it stood at the end of the file unseen. The longest texts
// are cut, between UTF-8 characters, until the tag fits.
TEST_F(PluginRunTest, OverlongTextsAreCutSoTheTagIsFound) {
  Load();
  constexpr size_t kMaxItemArea = 16 * 1024 * 1024;
  std::string e2(20'000'000, '\xA9');  // "é" ten million times
  for (size_t i = 0; i < e2.size(); i += 2) e2[i] = '\xC3';
  std::string euro(12'000'000, '\x82');  // "€" four million times
  for (size_t i = 0; i < euro.size(); i += 3) {
    euro[i] = '\xE2';
    euro[i + 2] = '\xAC';
  }
  const std::string ascii(10'000'000, 'c');
  struct Row {
    const char* why;
    const char* title;
    const char* comment;
    bool titleCut, commentCut;
  } rows[] = {
      {"one 20 MB title", e2.c_str(), "short", true, false},
      {"two long texts: both cut to one length", euro.c_str(), ascii.c_str(), true, true},
      {"texts that fit stay whole", "\xE2\x82\xAC", ascii.c_str(), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const TrackInfo info{1, row.title, "Artist", nullptr, nullptr, nullptr, row.comment};
    const std::string base = Base("long");
    ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
    EXPECT_EQ(Write(Ramp(10)), 1);
    close_();
    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    const size_t itemArea = file.size() - tag->start - (tag->hasHeader ? 64 : 32);
    EXPECT_LE(itemArea, kMaxItemArea);
    const std::string& title = tag->items.at("Title");
    const std::string& comment = tag->items.at("Comment");
    EXPECT_EQ(tag->items.at("Artist"), "Artist");
    EXPECT_EQ(tag->items.at("Track"), "1");
    // Each value is the start of the host's text, cut only where asked.
    EXPECT_EQ(std::string(row.title).compare(0, title.size(), title), 0);
    EXPECT_EQ(std::string(row.comment).compare(0, comment.size(), comment), 0);
    EXPECT_EQ(title.size() < std::strlen(row.title), row.titleCut);
    EXPECT_EQ(comment.size() < std::strlen(row.comment), row.commentCut);
    if (row.titleCut) {
      // Cut between characters, and no more than a character short of full.
      EXPECT_NE(static_cast<uint8_t>(row.title[title.size()]) & 0xC0, 0x80);
      EXPECT_GT(itemArea + 3, kMaxItemArea);
    }
    if (row.titleCut && row.commentCut) {
      // The longest first: both end up within a character of one length.
      EXPECT_LE(std::max(title.size(), comment.size()) - std::min(title.size(), comment.size()), 2u);
    }
    tags::FileTags scanned(platform::AnsiNameToWide((base + ".mp3").c_str()).c_str(), true);
    EXPECT_EQ(scanned.itemCount(), 4);
    EXPECT_EQ(scanned.TagBytes(), static_cast<int32_t>(file.size() - tag->start));
  }
}

}  // namespace
}  // namespace orvane::test_support
