// The encoder library faulty at one call of a run, for every call in turn:
// it fails, reports an area or a length larger than any buffer, writes past
// the caller's buffer, or writes its header short. Whatever the call, the
// plug-in goes on as documented, keeps none of the faulty call's output,
// writes the tag, releases the library and the file, and the next run works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/plugin/ape_reader.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 3;
constexpr size_t kSamplesPerWrite = 100;  // one encoder call each
constexpr size_t kFlushBytes = 8;         // the fake's default flush, 0xF1 each

// The samples of write w and the bytes the fake echoes for them.
std::vector<int16_t> SamplesOfWrite(int w) {
  std::vector<int16_t> samples(kSamplesPerWrite);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 * (w + 1) + i);
  return samples;
}
std::vector<uint8_t> EchoOf(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return bytes;
}

// What one run is expected to give with the call at index faulted (none when
// it is past the run's calls), as the plug-in documents it.
struct Expected {
  bool opens = true;
  std::vector<int32_t> writes;
  std::vector<std::string> calls;
  std::vector<uint8_t> audio;  // the file's bytes in front of the tag
};

Expected Expect(const std::vector<std::string>& runCalls, size_t faulted, const std::string& mode,
                const char* headerLetters) {
  const std::string call = faulted < runCalls.size() ? runCalls[faulted] : std::string();
  const bool broken = mode == "oversize" || mode == "overrun";
  Expected e;
  e.calls = {"load", "beInitStream"};
  if (call == "beInitStream" && (mode == "fail" || mode == "oversize")) {
    // Refused; a stream opened for an area no buffer holds is closed again,
    // and ended through beWriteInfoTag where there is one (the DLL frees it
    // only there).
    e.opens = false;
    if (mode == "oversize") {
      e.calls.push_back("beCloseStream");
      if (std::find(runCalls.begin(), runCalls.end(), "beWriteInfoTag") != runCalls.end()) {
        e.calls.push_back("beWriteInfoTag");
      }
    }
    e.calls.push_back("unload");
    e.writes.assign(kWrites, 0);
    return e;
  }
  bool stopped = false;  // the encoder wrote or claimed past the buffer
  size_t index = 1;      // of the next call among runCalls
  for (int w = 0; w < kWrites; ++w) {
    if (stopped) {
      e.writes.push_back(0);
      continue;
    }
    e.calls.push_back("beEncodeChunk");
    const bool faulty = index++ == faulted;
    const bool fails = faulty && (mode == "fail" || broken);
    stopped = faulty && broken;
    e.writes.push_back(fails ? 0 : 1);
    if (!fails) {
      const std::vector<uint8_t> echo = EchoOf(SamplesOfWrite(w));
      e.audio.insert(e.audio.end(), echo.begin(), echo.end());
    }
  }
  if (!stopped) {
    e.calls.push_back("beDeinitStream");
    const bool faulty = index++ == faulted;
    stopped = faulty && broken;
    // A failed flush puts out nothing, whatever its length says.
    if (!faulty || mode == "short") e.audio.insert(e.audio.end(), kFlushBytes, 0xF1);
  } else {
    ++index;
  }
  e.calls.push_back("beCloseStream");
  ++index;
  if (!stopped) {
    e.calls.push_back(runCalls.at(index));
    const bool faulty = index == faulted;
    const size_t letters = !faulty ? 4 : mode == "short" ? 2 : mode == "fail" ? 0 : 4;
    std::memcpy(e.audio.data(), headerLetters, letters);
  }
  e.calls.push_back("unload");
  return e;
}

class EncoderFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }
  void TearDown() override { ClearStore(); }

  // A run of three writes; the calls of the fake's log and the write results.
  struct Seen {
    const char* path = nullptr;
    std::vector<int32_t> writes;
    std::vector<std::string> calls;
    std::vector<std::string> faultyCalls;  // the calls whose line names a fault
  };
  Seen RunOnce(PluginCopy& plugin, const std::string& base) {
    Seen seen;
    seen.path = plugin.openEx(base.c_str(), &info_, 0, 44100, 2, 0);
    for (int w = 0; w < kWrites; ++w) {
      const std::vector<int16_t> samples = SamplesOfWrite(w);
      seen.writes.push_back(plugin.write(samples.data(), kSamplesPerWrite * 2));
    }
    EXPECT_EQ(plugin.close(), 0);
    for (const std::string& line : plugin.Log()) {
      seen.calls.push_back(CallOf(line));
      if (line.find(" fault=") != std::string::npos) seen.faultyCalls.push_back(CallOf(line));
    }
    return seen;
  }

  test_support::TempFolder temp_{"orvane-fault-"};
  const fs::path dir_ = temp_.path();
  const TrackInfo info_{2, "T", nullptr, nullptr, nullptr, nullptr, nullptr};
};

TEST_F(EncoderFaultTest, EveryCallOfARunFaultyInTurn) {
  const struct {
    const char* variant;
    const char* headerCall;
    const char* headerLetters;
  } variants[] = {
      {"full", "beWriteInfoTag", "INFO"},
      {"no_info_tag", "beWriteVBRHeader", "XING"},  // the older header call
  };
  const char* modes[] = {"fail", "oversize", "overrun", "short"};

  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.variant);
    const fs::path folder = dir_ / variant.variant;
    fs::create_directories(folder);
    PluginCopy plugin(folder, variant.variant);
    ASSERT_TRUE(plugin.loaded());
    const std::string base = (folder / "song").string();

    // A sound run: the calls that the table faults one at a time.
    plugin.Configure("");
    const Seen sound = RunOnce(plugin, base);
    const std::vector<std::string> runCalls = {
        "beInitStream",   "beEncodeChunk", "beEncodeChunk",    "beEncodeChunk",
        "beDeinitStream", "beCloseStream", variant.headerCall};
    std::vector<std::string> expectedSound = {"load"};
    expectedSound.insert(expectedSound.end(), runCalls.begin(), runCalls.end());
    expectedSound.push_back("unload");
    ASSERT_EQ(sound.calls, expectedSound);

    for (const char* mode : modes) {
      // One past the run's calls: the fault never comes.
      for (size_t k = 1; k <= runCalls.size() + 1; ++k) {
        SCOPED_TRACE(std::string(mode) + " at call " + std::to_string(k));
        fs::remove(base + ".mp3");
        plugin.Configure("fault_at " + std::to_string(k) + "\nfault " + std::string(mode) + "\n");
        plugin.ClearLog();
        const std::optional<uint64_t> handlesBefore = OpenHandleCount();
        ASSERT_TRUE(handlesBefore.has_value());

        const Seen seen = RunOnce(plugin, base);
        const Expected expected = Expect(runCalls, k - 1, mode, variant.headerLetters);
        EXPECT_EQ(seen.path != nullptr, expected.opens);
        EXPECT_EQ(seen.writes, expected.writes);
        EXPECT_EQ(seen.calls, expected.calls);
        // The fault came where the row puts it.
        if (k <= runCalls.size()) {
          EXPECT_EQ(seen.faultyCalls, std::vector<std::string>{runCalls[k - 1]});
        } else {
          EXPECT_TRUE(seen.faultyCalls.empty());
        }
        // Library, stream and file released: nothing more is open.
        EXPECT_EQ(OpenHandleCount(), handlesBefore);

        if (!expected.opens) {
          EXPECT_FALSE(fs::exists(base + ".mp3"));  // no half file
        } else {
          const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
          const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
          ASSERT_TRUE(tag.has_value());
          EXPECT_EQ(tag->items.count("Title") == 1 ? tag->items.at("Title") : "", "T");
          ASSERT_EQ(tag->start, expected.audio.size());
          EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + tag->start),
                    expected.audio);
        }

        // The next run, with a sound encoder, is whole.
        plugin.Configure("");
        plugin.ClearLog();
        const Seen next = RunOnce(plugin, base);
        EXPECT_EQ(next.writes, std::vector<int32_t>(kWrites, 1));
        EXPECT_EQ(next.calls, expectedSound);
        if (HasFailure()) return;
      }
    }
  }
}

// Regression: a flush that failed without setting the output length had the
// last chunk's output, already in the file, appended a second time.
TEST_F(EncoderFaultTest, FailedFlushAppendsNothing) {
  PluginCopy plugin(dir_, "full");
  ASSERT_TRUE(plugin.loaded());
  plugin.Configure("fault_at 3\nfault fail\n");  // init, one chunk, then the flush
  const std::string base = (dir_ / "song").string();
  ASSERT_NE(plugin.openEx(base.c_str(), &info_, 0, 44100, 2, 0), nullptr);
  const std::vector<int16_t> samples = SamplesOfWrite(0);
  EXPECT_EQ(plugin.write(samples.data(), kSamplesPerWrite * 2), 1);
  EXPECT_EQ(plugin.close(), 0);
  const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
  const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
  ASSERT_TRUE(tag.has_value());
  std::vector<uint8_t> expected = EchoOf(samples);
  std::memcpy(expected.data(), "INFO", 4);  // the header is still written
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + tag->start), expected);
}

}  // namespace
}  // namespace orvane::test_support
