// The names a host hands Open: the extension added, the longest path, and
// names with letters outside ASCII or outside the locale's character set,
// found again at Close to be tagged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST_F(PluginRunTest, OpenAppendsExtensionAlsoToNameEndingInMp3) {
  Load();
  const std::string base = Base("song.mp3");
  const char* path = open_(base.c_str(), nullptr, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), base + ".mp3");
  EXPECT_TRUE(fs::exists(base + ".mp3"));
  close_();
}

// Regression: a host path of more than 255 bytes overran the 260-byte name.
TEST_F(PluginRunTest, OpenRefusesHostPathLongerThan255Bytes) {
  Load();
  const std::string folder = dir_.string() + std::string(1, fs::path::preferred_separator);
  ASSERT_LT(folder.size(), 200u);
  const std::string longest = folder + std::string(255 - folder.size(), 'a');
  const std::string tooLong = folder + std::string(256 - folder.size(), 'b');

  EXPECT_EQ(open_(tooLong.c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beCloseStream", "beWriteInfoTag", "unload"}));
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string()[0], 'b') << "created " << entry.path();
  }

  ClearLog();
  EXPECT_EQ(open_(nullptr, nullptr, 0), nullptr);  // no name at all: refused the same way
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beCloseStream", "beWriteInfoTag", "unload"}));

  const char* path = open_(longest.c_str(), nullptr, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), longest + ".mp3");
  EXPECT_EQ(std::strlen(path), 259u);
  EXPECT_EQ(Write(Ramp(10)), 1);
  close_();
  EXPECT_EQ(fs::file_size(longest + ".mp3"), 20 + kFlushBytes);
}

TEST_F(PluginRunTest, PathWithNonAsciiLetterIsFoundAndTagged) {
  Load();
  // "é" in the ANSI code page: one byte under Windows-1252, two in UTF-8.
  const std::string base = dir_.string() + std::string(1, fs::path::preferred_separator) +
                           "caf" + platform::WideToAnsi(u"\u00e9");
  const TrackInfo info{5, "T", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(10)), 1);
  close_();
  const fs::path file = dir_ / fs::path(u"caf\u00e9.mp3");
  ASSERT_TRUE(fs::exists(file));
  const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(ReadBytes(file));
  ASSERT_TRUE(tag.has_value());
  EXPECT_EQ(tag->items, (std::map<std::string, std::string>{{"Title", "T"}, {"Track", "5"}}));
}

// Regression: a name whose bytes are not in the locale's character set (a
// Latin-1 "é" under UTF-8) came back from the name conversion as "?", the
// file was not found, and it stayed without a tag.
TEST_F(PluginRunTest, NameOutsideTheCharacterSetIsFoundAndTagged) {
  Load();
  const std::string folder = dir_.string() + std::string(1, fs::path::preferred_separator);
  for (const char* name : {"caf\xE9", "\xFF\xFE", "a\x80z", "caf\xC3"}) {
    SCOPED_TRACE(name);
    const std::string base = folder + name;
    const TrackInfo info{9, "Caf\xC3\xA9", nullptr, nullptr, nullptr, nullptr, nullptr};
    const char* path = OpenEx(base, &info, 44100, 2);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), base + ".mp3");
    EXPECT_EQ(Write(Ramp(10)), 1);
    close_();
    // Read through the same bytes that named it.
    std::ifstream in(base + ".mp3", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->items,
              (std::map<std::string, std::string>{{"Title", "Caf\xC3\xA9"}, {"Track", "9"}}));
    // The tag component's scan finds it too.
    tags::FileTags scanned(platform::AnsiNameToWide((base + ".mp3").c_str()).c_str(), true);
    EXPECT_EQ(scanned.itemCount(), 2);
  }
}

}  // namespace
}  // namespace orvane::test_support
