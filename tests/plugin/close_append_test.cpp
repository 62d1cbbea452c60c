// Close tags the file that its run has just written: there is no tag there
// to find or cut, so audio that happens to look like one stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/plugin/ape_reader.h"
#include "tests/support/file_bytes.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

class CloseAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }
  void TearDown() override { ClearStore(); }

  test_support::TempFolder temp_{"orvane-close-"};
  const fs::path dir_ = temp_.path();
};

TEST_F(CloseAppendTest, RegressionAudioThatLooksLikeATagIsNotCut) {
  struct Row {
    const char* why;
    std::string tail;  // bytes of the audio
    size_t at;         // how far before the end of the file they start
  };
  const Row rows[] = {
      // Used to be cut as an ID3v1 block: 128 bytes of audio lost.
      {"\"TAG\" 128 bytes before the end", "TAG", 128},
      // Used to be cut as a lone APE header with all it claimed.
      {"an APE header record at the end",
       std::string("APETAGEX\xD0\x07\x00\x00\x40\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\xA0", 24) +
           std::string(8, '\0'),
       32},
  };
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  plugin.Configure("flush_bytes 0\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The fake echoes the samples and flushes nothing: the file's bytes are
    // the samples' bytes, with "INFO" over the first four.
    std::vector<uint8_t> audio(4096, 0x33);
    std::memcpy(audio.data() + audio.size() - row.at, row.tail.data(), row.tail.size());
    std::vector<int16_t> samples(audio.size() / 2);
    std::memcpy(samples.data(), audio.data(), audio.size());
    const TrackInfo info{7, "Title", nullptr, nullptr, nullptr, nullptr, nullptr};
    const std::string base = (dir_ / "song").string();
    ASSERT_NE(nullptr, plugin.openEx(base.c_str(), &info, 0, 44100, 2, 0));
    ASSERT_EQ(1, plugin.write(samples.data(), static_cast<uint32_t>(audio.size())));
    plugin.close();

    std::vector<uint8_t> expected = audio;
    std::memcpy(expected.data(), "INFO", 4);
    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    ASSERT_GT(file.size(), expected.size());
    EXPECT_EQ(expected, std::vector<uint8_t>(file.begin(), file.begin() + expected.size()));
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(expected.size(), tag->start) << "the tag follows the audio";
    EXPECT_EQ("Title", tag->items.at("Title"));
    EXPECT_EQ("7", tag->items.at("Track"));
  }
}

}  // namespace
}  // namespace orvane::test_support
