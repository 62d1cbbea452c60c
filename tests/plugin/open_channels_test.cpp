// OpenEx takes the channel count's low 16 bits and accepts only what the
// encoder can take: 1 (mono) and 2 (stereo). Anything else is refused where
// it enters, and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

// A 32-bit field of the BE_CONFIG that the fake logs as hex.
uint32_t ConfigField(const std::string& hex, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t byte = static_cast<uint32_t>(std::stoul(hex.substr((offset + i) * 2, 2), nullptr, 16));
    value |= byte << (8 * i);
  }
  return value;
}

// The rate and mode of the last stream the fake opened; {0, 0} for none.
std::pair<uint32_t, uint32_t> LastStream(const PluginCopy& plugin) {
  std::string hex;
  for (const std::string& line : plugin.Log()) {
    if (CallOf(line) != "beInitStream") continue;
    const size_t at = line.find(" config=");
    hex = line.substr(at + 8, line.find(' ', at + 8) - at - 8);
  }
  if (hex.size() < 48) return {0, 0};
  return {ConfigField(hex, 12), ConfigField(hex, 20)};
}

constexpr uint32_t kModeStereo = 0;
constexpr uint32_t kModeMono = 3;

class OpenChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }
  void TearDown() override { ClearStore(); }

  test_support::TempFolder temp_{"orvane-channels-"};
  const fs::path dir_ = temp_.path();
};

TEST_F(OpenChannelsTest, RegressionOnlyMonoAndStereoAreAccepted) {
  struct Row {
    uint32_t channels;
    bool opened;
    uint32_t mode;  // when opened
    const char* why;
  };
  const Row rows[] = {
      {1, true, kModeMono, "mono"},
      {2, true, kModeStereo, "stereo"},
      {0, false, 0, "no channels: used to encode as stereo"},
      {3, false, 0, "three channels: used to encode as stereo"},
      {6, false, 0, "5.1"},
      {0xFFFF, false, 0, "all low bits"},
      {0x10000, false, 0, "0 in the low 16 bits"},
      {0x10001, true, kModeMono, "1 in the low 16 bits"},
      {0x20002, true, kModeStereo, "2 in the low 16 bits"},
  };
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Every row starts from a known format: 22,050 Hz mono.
    const std::string known = (dir_ / "known").string();
    ASSERT_NE(nullptr, plugin.openEx(known.c_str(), nullptr, 0, 22050, 1, 0));
    plugin.close();
    plugin.ClearLog();
    const std::string base = (dir_ / "song").string();
    fs::remove(base + ".mp3");
    const char* path = plugin.openEx(base.c_str(), nullptr, 0, 48000, row.channels, 0);
    EXPECT_EQ(row.opened, path != nullptr);
    if (row.opened) {
      EXPECT_EQ(std::make_pair(48000u, row.mode), LastStream(plugin));
      plugin.close();
      continue;
    }
    EXPECT_FALSE(fs::exists(base + ".mp3")) << "no file for a refused call";
    EXPECT_TRUE(plugin.Log().empty()) << "the encoder is not even loaded";
    // The format stays as it was: Open runs at 22,050 Hz mono.
    ASSERT_NE(nullptr, plugin.open(base.c_str(), nullptr, 0));
    EXPECT_EQ(std::make_pair(22050u, kModeMono), LastStream(plugin));
    plugin.close();
  }
}

}  // namespace
}  // namespace orvane::test_support
