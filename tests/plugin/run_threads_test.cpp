// The exports called from several threads at once, as a host that misuses
// them would: one run at a time for the whole process, each call after the
// other, never two of them inside the encoder or the file together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFlushBytes = 8;  // the fake's default flush: 8 bytes of 0xF1

std::vector<int16_t> Samples(size_t count, int offset) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((i * 3 + offset) % 30011);
  return samples;
}

// The file a run of the echoing fake leaves without a tag: the samples'
// bytes, the flush, and "INFO" over the first four bytes.
std::vector<uint8_t> EchoedFile(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  bytes.insert(bytes.end(), kFlushBytes, 0xF1);
  std::memcpy(bytes.data(), "INFO", 4);
  return bytes;
}

bool LogHas(const PluginCopy& plugin, const std::string& line) {
  for (const std::string& seen : plugin.Log()) {
    if (seen == line) return true;
  }
  return false;
}

class RunThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }
  void TearDown() override { ClearStore(); }

  test_support::TempFolder temp_{"orvane-threads-"};
  const fs::path dir_ = temp_.path();
};

TEST_F(RunThreadsTest, RegressionCloseFromAnotherThreadWaitsForTheWrite) {
  // A Close while another thread's Write is inside the encoder used to close
  // the file under it: the Write then wrote through a freed stream.
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  plugin.Configure("encode_delay_ms 300\n");
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    plugin.ClearLog();
    const std::string base = (dir_ / ("song" + std::to_string(round))).string();
    ASSERT_NE(nullptr, plugin.openEx(base.c_str(), nullptr, 0, 44100, 2, 0));
    const std::vector<int16_t> samples = Samples(4608, round);
    std::atomic<int32_t> written{-1};
    std::thread writer([&] {
      written = plugin.write(samples.data(), static_cast<uint32_t>(samples.size() * 2));
    });
    // Close only once the Write is inside the encoder, where it waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!LogHas(plugin, "beEncodeChunk entered") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(LogHas(plugin, "beEncodeChunk entered"));
    EXPECT_EQ(0, plugin.close());
    writer.join();
    EXPECT_EQ(1, written.load()) << "the Write ran whole before the Close";
    EXPECT_EQ(EchoedFile(samples), ReadBytes(base + ".mp3"));
    // The chunk's encoding ended before the stream was flushed.
    std::vector<std::string> calls;
    for (const std::string& line : plugin.Log()) calls.push_back(CallOf(line));
    const std::vector<std::string> expected = {"load",          "beInitStream",   "beEncodeChunk",
                                               "beEncodeChunk", "beDeinitStream", "beCloseStream",
                                               "beWriteInfoTag", "unload"};
    EXPECT_EQ(expected, calls);
  }
}

TEST_F(RunThreadsTest, RegressionThreadsDrivingTheExportsAtOnceCorruptNothing) {
  // Four threads each try to open runs of their own and write into
  // whatever run is open; now and then one closes a run that is not its
  // own. Before the lock this broke the heap within a few rounds.
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  plugin.Configure("");
  constexpr int kThreads = 4;
  constexpr int kRoundsPerThread = 150;
  std::atomic<int> opened{0};
  std::atomic<int> wrongVersion{0};
  std::atomic<int> badWriteResult{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<int16_t> samples = Samples(2304, t);
      const auto bytes = static_cast<uint32_t>(samples.size() * 2);
      for (int round = 0; round < kRoundsPerThread; ++round) {
        const std::string base =
            (dir_ / ("t" + std::to_string(t) + "-" + std::to_string(round % 3))).string();
        if (plugin.openEx(base.c_str(), nullptr, 0, 44100, 2, 0) != nullptr) {
          ++opened;
          for (int w = 0; w < 3; ++w) {
            const int32_t result = plugin.write(samples.data(), bytes);
            if (result != 0 && result != 1) ++badWriteResult;
          }
          plugin.close();
        } else {
          const int32_t result = plugin.write(samples.data(), bytes);
          if (result != 0 && result != 1) ++badWriteResult;
          const char* version = plugin.queryEncoder();
          if (version == nullptr || std::strcmp(version, "LAME 3.09") != 0) ++wrongVersion;
          if (round % 7 == 0) plugin.close();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(opened.load(), 0);
  EXPECT_EQ(0, wrongVersion.load());
  EXPECT_EQ(0, badWriteResult.load());

  // The plug-in is whole afterwards: one more run writes exactly its bytes.
  const std::string base = (dir_ / "after").string();
  ASSERT_NE(nullptr, plugin.openEx(base.c_str(), nullptr, 0, 44100, 2, 0));
  const std::vector<int16_t> samples = Samples(1000, 7);
  EXPECT_EQ(1, plugin.write(samples.data(), static_cast<uint32_t>(samples.size() * 2)));
  EXPECT_EQ(0, plugin.close());
  EXPECT_EQ(EchoedFile(samples), ReadBytes(base + ".mp3"));
}

TEST_F(RunThreadsTest, RegressionQueryEncoderTextIsBuiltOnce) {
  // Another thread may be reading the text that a call returned while the
  // next call runs: it is written once and never again.
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  plugin.Configure("version 3 100\n");
  const char* first = plugin.queryEncoder();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("LAME 3.100", first);
  plugin.Configure("version 4 5\n");
  std::vector<std::thread> threads;
  std::atomic<int> changed{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const char* text = plugin.queryEncoder();
        if (text != first || std::strcmp(first, "LAME 3.100") != 0) ++changed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, changed.load());
  EXPECT_STREQ("LAME 3.100", first);
}

}  // namespace
}  // namespace orvane::test_support
