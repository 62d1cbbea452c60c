// Many runs in one process through the exports of one loaded plug-in, as a
// player encodes an album after another: the stored quality changes between
// runs, every tenth run fails on purpose, and after a warm-up neither the
// resident memory, the heap in use nor the open descriptors (handles on
// Windows) may grow. ORVANE_SOAK_RUNS sets the number of measured runs (50 by
// default; the long form is 500) and the figures are printed. Also the
// plug-in loaded and unloaded many times.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/plugin/ape_reader.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/quality_store.h"
#include "tests/plugin/run_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpRuns = 10;
constexpr int kDefaultRuns = 50;
constexpr int kQualityRows = 28;
constexpr uint32_t kWrites = 4;
constexpr uint32_t kSamplesPerWrite = 4608;  // two channels of 2,304 frames
constexpr uint64_t kFlushBytes = 8;          // the fake's default flush
// Resident memory may move by allocator and loader noise; a leak of a few
// kilobytes a run passes this within 500 runs, one of a run's output (the
// fake's output for one chunk) within 50.
constexpr uint64_t kResidentTolerance = 512 * 1024;
// The heap in use is exact but for caches of the allocator and the loader.
constexpr uint64_t kHeapTolerance = 256 * 1024;

int MeasuredRuns() {
  const char* text = std::getenv("ORVANE_SOAK_RUNS");
  const int runs = text == nullptr ? 0 : std::atoi(text);
  return runs > 0 ? runs : kDefaultRuns;
}

// How a run fails on purpose; the three take turns.
enum class Failure { kNone, kMissingFolder, kEncoderRefusesStream, kEncoderFailsAWrite };

Failure FailureOfRun(int run) {
  if (run % 10 != 9) return Failure::kNone;
  switch (run / 10 % 3) {
    case 0: return Failure::kMissingFolder;
    case 1: return Failure::kEncoderRefusesStream;
    default: return Failure::kEncoderFailsAWrite;
  }
}

class PluginSoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }
  void TearDown() override { ClearStore(); }

  // One run through the exports; the caller stops at the first failure.
  void Run(PluginCopy& plugin, int run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int row = run % kQualityRows;
    ASSERT_NO_FATAL_FAILURE(StoreQuality(row));
    const Failure failure = FailureOfRun(run);
    plugin.Configure(failure == Failure::kEncoderRefusesStream ? "init_result 2\n"
                     : failure == Failure::kEncoderFailsAWrite ? "encode_fail_at 2\n"
                                                               : "");
    plugin.ClearLog();

    const char* version = plugin.queryEncoder();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, "LAME 3.09");

    const fs::path base =
        failure == Failure::kMissingFolder ? dir_ / "no-such-folder" / "song" : dir_ / "song";
    const std::string title = "Track " + std::to_string(run);
    const TrackInfo info{run, title.c_str(), "Artist", nullptr, nullptr, nullptr, nullptr};
    const char* path = plugin.openEx(base.string().c_str(), &info, 0, 44100, 2, 0);
    const bool opens = failure == Failure::kNone || failure == Failure::kEncoderFailsAWrite;
    ASSERT_EQ(path != nullptr, opens);

    std::vector<int16_t> samples(kSamplesPerWrite);
    uint64_t written = 0;
    for (uint32_t w = 0; w < kWrites; ++w) {
      for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>((i + run * 7 + w) % 30011);
      }
      const bool refused = !opens || (failure == Failure::kEncoderFailsAWrite && w == 1);
      EXPECT_EQ(plugin.write(samples.data(), kSamplesPerWrite * 2), refused ? 0 : 1);
      if (!refused) written += kSamplesPerWrite * 2;
    }
    EXPECT_EQ(plugin.close(), 0);

    const std::vector<std::string> log = plugin.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "unload");  // the encoder released at the run's end
    const std::string mp3 = base.string() + ".mp3";
    if (!opens) {
      EXPECT_FALSE(fs::exists(mp3));
      return;
    }
    const std::vector<uint8_t> file = ReadBytes(mp3);
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->start, written + kFlushBytes);
    EXPECT_EQ(tag->items.count("Title") == 1 ? tag->items.at("Title") : "", title);

    // The stream is configured from the row stored for this run.
    std::string config;
    for (const std::string& line : log) {
      if (CallOf(line) == "beInitStream") config = line;
    }
    if (!lastConfig_.empty() && row != lastRow_) {
      EXPECT_NE(config, lastConfig_);
    }
    lastConfig_ = config;
    lastRow_ = row;
    fs::remove(mp3);
  }

  test_support::TempFolder temp_{"orvane-soak-"};
  const fs::path dir_ = temp_.path();
  std::string lastConfig_;
  int lastRow_ = -1;
};

TEST_F(PluginSoakTest, ManyRunsKeepMemoryAndHandlesFlat) {
  const int runs = MeasuredRuns();
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());

  int run = 0;
  for (; run < kWarmUpRuns && !HasFailure(); ++run) Run(plugin, run);
  ASSERT_FALSE(HasFailure());
  const std::optional<uint64_t> memoryBefore = ResidentBytes();
  const std::optional<uint64_t> heapBefore = HeapBytesInUse();
  const std::optional<uint64_t> handlesBefore = OpenHandleCount();
  ASSERT_TRUE(memoryBefore.has_value());
  ASSERT_TRUE(heapBefore.has_value());
  ASSERT_TRUE(handlesBefore.has_value());

  for (; run < kWarmUpRuns + runs && !HasFailure(); ++run) Run(plugin, run);
  ASSERT_FALSE(HasFailure());
  const std::optional<uint64_t> memoryAfter = ResidentBytes();
  const std::optional<uint64_t> heapAfter = HeapBytesInUse();
  const std::optional<uint64_t> handlesAfter = OpenHandleCount();
  ASSERT_TRUE(memoryAfter.has_value());
  ASSERT_TRUE(heapAfter.has_value());
  ASSERT_TRUE(handlesAfter.has_value());

  std::printf("soak: %d runs after %d warm-up runs; resident %llu -> %llu bytes; "
              "heap in use %llu -> %llu bytes; open handles %llu -> %llu\n",
              runs, kWarmUpRuns, static_cast<unsigned long long>(*memoryBefore),
              static_cast<unsigned long long>(*memoryAfter),
              static_cast<unsigned long long>(*heapBefore),
              static_cast<unsigned long long>(*heapAfter),
              static_cast<unsigned long long>(*handlesBefore),
              static_cast<unsigned long long>(*handlesAfter));
  EXPECT_LE(*handlesAfter, *handlesBefore);
  EXPECT_LE(*heapAfter, *heapBefore + kHeapTolerance);
  // Under AddressSanitizer the freed blocks it holds back count as resident;
  // the heap figure above and its leak check at exit stand in.
  if (kResidentBytesTrackUse) {
    EXPECT_LE(*memoryAfter, *memoryBefore + kResidentTolerance);
  }
}

// Regression: the Windows DLL, linked with a static libstdc++, left that
// library's emergency exception pool in the heap at every unload, so that a
// player loading the plug-in per track grew by as much each time.
TEST_F(PluginSoakTest, LoadingAndUnloadingKeepsMemoryAndHandlesFlat) {
  constexpr int kCycles = 50;
  const auto cycle = [&] {
    PluginCopy plugin(dir_, "full");
    ASSERT_TRUE(plugin.loaded());
    EXPECT_STREQ(plugin.queryEncoder(), "LAME 3.09");
  };
  for (int i = 0; i < kWarmUpRuns && !HasFailure(); ++i) cycle();
  ASSERT_FALSE(HasFailure());
  const std::optional<uint64_t> heapBefore = HeapBytesInUse();
  const std::optional<uint64_t> handlesBefore = OpenHandleCount();
  ASSERT_TRUE(heapBefore.has_value());
  ASSERT_TRUE(handlesBefore.has_value());
  for (int i = 0; i < kCycles && !HasFailure(); ++i) cycle();
  ASSERT_FALSE(HasFailure());
  const std::optional<uint64_t> heapAfter = HeapBytesInUse();
  const std::optional<uint64_t> handlesAfter = OpenHandleCount();
  ASSERT_TRUE(heapAfter.has_value());
  ASSERT_TRUE(handlesAfter.has_value());
  std::printf("load and unload: %d times; heap in use %llu -> %llu bytes; open handles %llu -> %llu\n",
              kCycles, static_cast<unsigned long long>(*heapBefore),
              static_cast<unsigned long long>(*heapAfter),
              static_cast<unsigned long long>(*handlesBefore),
              static_cast<unsigned long long>(*handlesAfter));
  EXPECT_LE(*handlesAfter, *handlesBefore);
  EXPECT_LE(*heapAfter, *heapBefore + kHeapTolerance);
}

}  // namespace
}  // namespace orvane::test_support
