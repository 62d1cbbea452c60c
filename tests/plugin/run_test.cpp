// The plug-in's encoding run, driven through its exports against a fake
// encoder library that records every call. Each test loads its own copy of the
// plug-in from a fresh folder, beside the fake variant it needs, so that every
// test starts from the state at load.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "lame_enc/encoder_api.h"
#include "platform/file_name_code_page.h"
#include "platform/little_endian.h"
#include "platform/module.h"
#include "platform/text_convert.h"
#include "plugin/exports.h"
#include "tags/file_tags.h"
#include "tests/plugin/ape_reader.h"
#include "tests/plugin/file_bytes.h"
#include "tests/plugin/quality_store.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"
#include "win32compat/registry.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFakeStream = 333;
constexpr size_t kFlushBytes = 8;  // the fake's default flush: 8 bytes of 0xF1

// Samples that differ from their neighbours and never repeat within a test.
std::vector<int16_t> Ramp(size_t count, int offset = 0) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((i + offset) % 32749);
  return samples;
}

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples, size_t byteCount) {
  std::vector<uint8_t> bytes(byteCount);
  for (size_t i = 0; i < byteCount; ++i) {
    const uint16_t s = static_cast<uint16_t>(samples[i / 2]);
    bytes[i] = static_cast<uint8_t>(i % 2 == 0 ? s : s >> 8);
  }
  return bytes;
}

// The value of "key=" in a log line, up to the next blank.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 2;
  const size_t end = key == "file" ? line.rfind(" size=") : line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

struct ConfigFields {
  uint32_t sampleRate = 44100;
  uint32_t mode = 0;
  uint32_t bitrate = 0;
  uint32_t preset = 0;
  uint32_t enableVbr = 0;
  uint32_t vbrQuality = 0;
};

// BE_CONFIG as bytes, built from the offsets, not from the struct.
std::string ConfigHex(const ConfigFields& f) {
  uint8_t b[331] = {};
  platform::WriteLE32(b + 0, 256);
  platform::WriteLE32(b + 4, 1);
  platform::WriteLE32(b + 8, 331);
  platform::WriteLE32(b + 12, f.sampleRate);
  platform::WriteLE32(b + 20, f.mode);
  platform::WriteLE32(b + 24, f.bitrate);
  platform::WriteLE32(b + 32, f.preset);
  platform::WriteLE32(b + 64, 1);
  platform::WriteLE32(b + 68, f.enableVbr);
  platform::WriteLE32(b + 72, f.vbrQuality);
  platform::WriteLE16(b + 92, 0xFD02);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : b) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

class PluginRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseStoreIn(dir_ / "config");
    ClearStore();
  }

  // The folder itself goes with the fixture, after the plug-in is unloaded.
  void TearDown() override {
    Unload();
    ClearStore();
  }

  // Copies the plug-in and the fake variant (none when null) into the test's
  // folder and loads the plug-in from there.
  void Load(const char* variant = "full") {
    const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    fs::copy_file(plugin, dir_ / plugin.filename(), fs::copy_options::overwrite_existing);
    if (variant != nullptr) {
      fs::copy_file(ExecutableFolder() / "fakes" / variant / platform::kEncoderLibraryName,
                    dir_ / platform::kEncoderLibraryName, fs::copy_options::overwrite_existing);
    }
    UseEncoderFolder(dir_);
    library_ = std::make_unique<LoadedLibrary>(dir_ / plugin.filename());
    ASSERT_TRUE(library_->loaded());
    queryEncoder_ = reinterpret_cast<decltype(&::QueryEncoder)>(library_->Symbol("QueryEncoder"));
    openEx_ = reinterpret_cast<decltype(&::OpenEx)>(library_->Symbol("OpenEx"));
    open_ = reinterpret_cast<decltype(&::Open)>(library_->Symbol("Open"));
    write_ = reinterpret_cast<decltype(&::Write)>(library_->Symbol("Write"));
    close_ = reinterpret_cast<decltype(&::Close)>(library_->Symbol("Close"));
    ASSERT_TRUE(queryEncoder_ && openEx_ && open_ && write_ && close_);
  }

  void Unload() {
    library_.reset();
    UseEncoderFolder(fs::path());
  }

  // Replaces the fake's settings.
  void Configure(const std::string& text) {
    std::ofstream(dir_ / "fake_lame.cfg", std::ios::binary) << text;
  }

  std::vector<std::string> Log() const {
    std::ifstream in(dir_ / "fake_lame.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : Log()) calls.push_back(FirstWord(line));
    return calls;
  }
  std::vector<std::string> LinesOf(const std::string& call) const {
    std::vector<std::string> lines;
    for (const std::string& line : Log()) {
      if (FirstWord(line) == call) lines.push_back(line);
    }
    return lines;
  }
  std::string LastConfigHex() const {
    const std::vector<std::string> inits = LinesOf("beInitStream");
    return inits.empty() ? std::string() : Field(inits.back(), "config");
  }
  void ClearLog() { fs::remove(dir_ / "fake_lame.log"); }

  std::string Base(const std::string& name) const { return (dir_ / name).string(); }

  const char* OpenEx(const std::string& base, const TrackInfo* info, uint32_t rate,
                     uint32_t channels, uint32_t flags = 0) {
    return openEx_(base.c_str(), info, 0, rate, channels, flags);
  }
  int32_t Write(const std::vector<int16_t>& samples, uint32_t byteCount) {
    return write_(samples.data(), byteCount);
  }
  int32_t Write(const std::vector<int16_t>& samples) {
    return Write(samples, static_cast<uint32_t>(samples.size() * 2));
  }

  test_support::TempFolder temp_{"orvane-run-"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<LoadedLibrary> library_;
  decltype(&::QueryEncoder) queryEncoder_ = nullptr;
  decltype(&::OpenEx) openEx_ = nullptr;
  decltype(&::Open) open_ = nullptr;
  decltype(&::Write) write_ = nullptr;
  decltype(&::Close) close_ = nullptr;
};

// --- QueryEncoder ---

TEST_F(PluginRunTest, QueryEncoderFormatsEngineVersionAndReleasesLibrary) {
  Load();
  struct Row {
    int major, minor;
    const char* text;
  } rows[] = {
      {3, 100, "LAME 3.100"},
      {3, 9, "LAME 3.09"},  // the minor number gets a leading zero
      {3, 97, "LAME 3.97"},
      {0, 0, "LAME 0.00"},
      {255, 255, "LAME 255.255"},  // bytes read unsigned
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A fresh copy for each: the text is built once per load.
    Unload();
    Load();
    ClearLog();
    Configure("version " + std::to_string(row.major) + " " + std::to_string(row.minor) + "\n");
    const char* text = queryEncoder_();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, row.text);
    EXPECT_EQ(Log(), (std::vector<std::string>{"load", "beVersion zeroed=1", "unload"}));
  }
}

TEST_F(PluginRunTest, QueryEncoderWithoutLibraryReturnsNull) {
  Load(nullptr);
  EXPECT_EQ(queryEncoder_(), nullptr);
}

TEST_F(PluginRunTest, QueryEncoderWithoutBeVersionReturnsNullAndReleasesLibrary) {
  Load("no_version");
  EXPECT_EQ(queryEncoder_(), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "unload"}));
}

TEST_F(PluginRunTest, QueryEncoderDuringRunLeavesRunsLibraryLoaded) {
  Load();
  ASSERT_NE(OpenEx(Base("song"), nullptr, 44100, 2), nullptr);
  EXPECT_STREQ(queryEncoder_(), "LAME 3.09");
  EXPECT_EQ(Write(Ramp(100)), 1);
  EXPECT_EQ(close_(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beVersion", "beEncodeChunk",
                                               "beDeinitStream", "beCloseStream", "beWriteInfoTag",
                                               "unload"}));
}

// --- A whole run ---

TEST_F(PluginRunTest, RunCallsEncoderInOrderAndFileHoldsItsBytes) {
  Load();
  // Every bit of the pointer-sized handle must come back, the top one too:
  // 0xDEADBEEF with 32-bit pointers, all sixteen digits with 64-bit ones.
  const auto handle = static_cast<orvane::lame::StreamHandle>(0xCAFEF00DDEADBEEFull);
  Configure("stream " + std::to_string(handle) + "\n");
  const std::string base = Base("song");
  const char* path = OpenEx(base, nullptr, 44100, 2);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), base + ".mp3");
  ASSERT_TRUE(fs::exists(base + ".mp3"));
  EXPECT_EQ(fs::file_size(base + ".mp3"), 0u);

  const std::vector<int16_t> first = Ramp(1000);
  const std::vector<int16_t> second = Ramp(500, 1000);
  EXPECT_EQ(Write(first), 1);
  EXPECT_EQ(Write(second), 1);
  EXPECT_EQ(close_(), 0);

  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beEncodeChunk", "beDeinitStream", "beCloseStream",
                                               "beWriteInfoTag", "unload"}));
  for (const std::string& line : Log()) {
    if (line.find("stream=") != std::string::npos) {
      EXPECT_EQ(Field(line, "stream"), std::to_string(handle)) << line;
    }
  }
  const std::string info = LinesOf("beWriteInfoTag").at(0);
  EXPECT_EQ(Field(info, "file"), base + ".mp3");
  // The file was closed, with the flush in it, before the header call.
  EXPECT_EQ(Field(info, "size"), std::to_string(3000 + kFlushBytes));

  std::vector<uint8_t> expected = AsBytes(first, 2000);
  const std::vector<uint8_t> more = AsBytes(second, 1000);
  expected.insert(expected.end(), more.begin(), more.end());
  expected.insert(expected.end(), kFlushBytes, 0xF1);
  std::memcpy(expected.data(), "INFO", 4);
  EXPECT_EQ(ReadBytes(base + ".mp3"), expected);  // no TrackInfo: no tag
}

TEST_F(PluginRunTest, OpenTruncatesExistingFile) {
  Load();
  const std::string base = Base("song");
  std::ofstream(base + ".mp3", std::ios::binary) << "an older file of some length";
  ASSERT_NE(open_(base.c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(fs::file_size(base + ".mp3"), 0u);
  close_();
}

TEST_F(PluginRunTest, OpenAppendsExtensionAlsoToNameEndingInMp3) {
  Load();
  const std::string base = Base("song.mp3");
  const char* path = open_(base.c_str(), nullptr, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), base + ".mp3");
  EXPECT_TRUE(fs::exists(base + ".mp3"));
  close_();
}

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

// --- BE_CONFIG ---

TEST_F(PluginRunTest, ConfigFollowsSampleFormatAndStoredQuality) {
  Load();
  struct Row {
    const char* what;
    int32_t stored;  // kNone: nothing stored
    uint32_t rate, channels;
    ConfigFields expected;
  };
  constexpr int32_t kNone = INT32_MIN + 1;
  const Row rows[] = {
      // First, while nothing was ever read: the value at load, row 25.
      {"nothing stored", kNone, 44100, 2, {44100, 0, 0, 6, 0, 0}},
      {"row 0", 0, 48000, 1, {48000, 3, 32, 12, 0, 0}},
      {"row 13", 13, 44100, 2, {44100, 0, 320, 12, 0, 0}},
      {"row 14", 14, 22050, 2, {22050, 0, 0, 0, 1, 9}},
      {"row 23", 23, 32000, 1, {32000, 3, 0, 0, 1, 0}},
      {"row 24", 24, 44100, 2, {44100, 0, 0, 13, 0, 0}},
      {"row 27", 27, 44100, 2, {44100, 0, 0, 10, 0, 0}},
      {"28 counts as 25", 28, 44100, 2, {44100, 0, 0, 6, 0, 0}},
      {"1000 counts as 25", 1000, 44100, 2, {44100, 0, 0, 6, 0, 0}},
      {"below 0 counts as 25", -1, 44100, 2, {44100, 0, 0, 6, 0, 0}},
      {"row 3 again", 3, 44100, 2, {44100, 0, 56, 12, 0, 0}},
      // Nothing stored now: the value read last stays in force.
      {"store cleared", kNone, 44100, 2, {44100, 0, 56, 12, 0, 0}},
      {"only the low 16 bits of the count", 3, 44100, 0x10001, {44100, 3, 56, 12, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearStore();
    if (row.stored != kNone) StoreQuality(row.stored);
    ASSERT_NE(OpenEx(Base("song"), nullptr, row.rate, row.channels), nullptr);
    close_();
    EXPECT_EQ(LastConfigHex(), ConfigHex(row.expected));
  }
}

TEST_F(PluginRunTest, StoredValueThatIsNoDwordLeavesChoiceInMemory) {
  Load();
  StoreQuality(3);
  ASSERT_NE(OpenEx(Base("song"), nullptr, 44100, 2), nullptr);
  close_();
  const std::string row3 = ConfigHex({44100, 0, 56, 12, 0, 0});
  ASSERT_EQ(LastConfigHex(), row3);

  StoreQuality(REG_QWORD, {9, 0, 0, 0, 0, 0, 0, 0});  // does not fit 4 bytes
  ASSERT_NE(open_(Base("song").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), row3);

  StoreQuality(REG_SZ, {'9', 0});  // fits, but is no number
  ASSERT_NE(open_(Base("song").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), row3);
}

TEST_F(PluginRunTest, OpenUsesFormatOfLastOpenEx) {
  Load();
  ASSERT_NE(open_(Base("a").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), ConfigHex({44100, 0, 0, 6, 0, 0}));  // the format at load

  ASSERT_NE(OpenEx(Base("b"), nullptr, 22050, 1), nullptr);
  close_();
  ASSERT_NE(open_(Base("c").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), ConfigHex({22050, 3, 0, 6, 0, 0}));
}

TEST_F(PluginRunTest, OpenExWithFlagsReturnsNullAndKeepsFormat) {
  Load();
  EXPECT_EQ(OpenEx(Base("a"), nullptr, 8000, 1, 1), nullptr);
  EXPECT_TRUE(Log().empty());  // nothing loaded
  EXPECT_FALSE(fs::exists(Base("a") + ".mp3"));
  // 0x10000 has no low bits set.
  ASSERT_NE(OpenEx(Base("b"), nullptr, 32000, 2, 0x10000), nullptr);
  close_();
  EXPECT_EQ(OpenEx(Base("c"), nullptr, 8000, 1, 0xFFFF), nullptr);
  ASSERT_NE(open_(Base("d").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), ConfigHex({32000, 0, 0, 6, 0, 0}));
}

// --- Write ---

TEST_F(PluginRunTest, WritePassesHalfTheByteCount) {
  Load();
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  const std::vector<int16_t> samples = Ramp(4096);
  struct Row {
    uint32_t bytes, samples;
  } rows[] = {
      {4097, 2048},  // the odd last byte is dropped
      {4096, 2048},
      {3, 1},
      {1, 0},
      {0, 0},  // still one call: the encoder's result decides
  };
  std::vector<uint8_t> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    ClearLog();
    EXPECT_EQ(Write(samples, row.bytes), 1);
    const std::vector<std::string> calls = LinesOf("beEncodeChunk");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Field(calls[0], "samples"), std::to_string(row.samples));
    const std::vector<uint8_t> echoed = AsBytes(samples, row.samples * 2);
    expected.insert(expected.end(), echoed.begin(), echoed.end());
    EXPECT_EQ(ReadBytes(base + ".mp3"), expected);  // each chunk reaches the file at once
  }
  close_();
}

// The fake reports what the LAME DLL reports (one frame and its worst case as
// if the rate were kept) but makes LAME's worst case at the rate it really
// encodes at, and logs overflow=1 for a call whose output would not fit.
TEST_F(PluginRunTest, WriteSplitsChunkSoOutputFitsAtTheRateTheEncoderUses) {
  Load();
  struct Row {
    uint32_t rate;
    uint32_t channels;
    const char* outRate;  // null: as LAME picks it
  };
  const Row rows[] = {
      {1000, 2, nullptr},   // raised to 8 kHz
      {4000, 2, nullptr},
      {4000, 1, nullptr},
      {8000, 2, nullptr},
      {12001, 2, nullptr},  // raised to 16 kHz
      {15999, 1, nullptr},
      {22050, 2, nullptr},
      {28000, 2, nullptr},  // raised to 32 kHz
      {44100, 2, nullptr},
      {44100, 2, "16000"},  // lowered for a low bitrate
      {48000, 1, nullptr},
      {96000, 2, nullptr},  // lowered to 48 kHz
      {192000, 2, nullptr},
  };
  const std::vector<int16_t> samples = Ramp(2 * 1024 * 1024);  // 4 MiB
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.rate) + " Hz, " + std::to_string(row.channels) + " channels");
    Configure(std::string("output worst\n") +
              (row.outRate != nullptr ? std::string("out_rate ") + row.outRate + "\n" : ""));
    const std::string base = Base("split");
    ASSERT_NE(OpenEx(base, nullptr, row.rate, row.channels), nullptr);
    ClearLog();
    const uint32_t frame = row.channels == 0 ? 1 : row.channels;
    const uint32_t count = static_cast<uint32_t>(samples.size() / frame * frame);
    EXPECT_EQ(Write(samples, count * 2), 1);
    const std::vector<std::string> calls = LinesOf("beEncodeChunk");
    ASSERT_GE(calls.size(), 2u);
    size_t offset = 0;
    uint64_t outputBytes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(calls[i]);
      EXPECT_EQ(Field(calls[i], "overflow"), "0");
      EXPECT_EQ(Field(calls[i], "first"), std::to_string(samples[offset]));  // pieces in order
      const size_t piece = std::stoul(Field(calls[i], "samples"));
      // Every piece but the last ends between the host's frames and pairs.
      if (i + 1 < calls.size()) {
        EXPECT_EQ(piece % std::lcm(frame, row.channels == 1 ? 1u : 2u), 0u);
      }
      offset += piece;
      outputBytes += std::stoull(Field(calls[i], "out"));
    }
    EXPECT_EQ(offset, count);
    EXPECT_EQ(fs::file_size(base + ".mp3"), outputBytes);  // every piece's output written
    close_();
  }
}

// Regression: with the split counted at the input rate, calls at 28,000 Hz
// made more than the buffer holds once the encoder raised the rate.
TEST_F(PluginRunTest, LargestOldPieceWouldOverflowAtARaisedRate) {
  Load();
  Configure("output worst\n");
  ASSERT_NE(OpenEx(Base("song"), nullptr, 28000, 2), nullptr);
  ClearLog();
  // What the plug-in once passed in one call: 46,668 frames.
  EXPECT_EQ(Write(Ramp(93336)), 1);
  const std::vector<std::string> calls = LinesOf("beEncodeChunk");
  EXPECT_GT(calls.size(), 1u);
  for (const std::string& line : calls) EXPECT_EQ(Field(line, "overflow"), "0") << line;
  close_();
}

TEST_F(PluginRunTest, OpenRefusesStreamWhenOneFrameCouldOverflow) {
  Load();
  struct Row {
    const char* what;
    const char* config;
    uint32_t rate;
    bool opens;
  } rows[] = {
      {"a frame's area beyond the buffer", "min_output 65537\n", 44100, false},
      {"the whole buffer for one frame", "min_output 65536\n", 44100, true},
      // One sample may become 6,000 at 24 kHz: more than the 8 frames that fit.
      {"4 Hz", "", 4, false},
      {"6 Hz", "", 6, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ClearLog();
    Configure(row.config);
    const std::string base = Base("refused");
    fs::remove(base + ".mp3");
    const char* path = OpenEx(base, nullptr, row.rate, 2);
    if (!row.opens) {
      EXPECT_EQ(path, nullptr);
      // The stream is closed and nothing is created.
      EXPECT_EQ(Calls(),
                (std::vector<std::string>{"load", "beInitStream", "beCloseStream", "beWriteInfoTag", "unload"}));
      EXPECT_FALSE(fs::exists(base + ".mp3"));
    } else {
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(Write(Ramp(10)), 1);
      close_();
    }
  }
}

// A chunk that fails in its third piece: Write returns 0, the output of the
// first two pieces stays in the file, and the run goes on.
TEST_F(PluginRunTest, WriteFailingInALaterPieceKeepsTheEarlierPieces) {
  Load();
  Configure("encode_fail_at 3\n");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  const std::vector<int16_t> chunk = Ramp(100000);  // 7 pieces of 14,816 samples
  EXPECT_EQ(Write(chunk), 0);
  const std::vector<std::string> calls = LinesOf("beEncodeChunk");
  ASSERT_EQ(calls.size(), 3u);  // nothing of the chunk after the failed piece
  const size_t piece = std::stoul(Field(calls[0], "samples"));
  EXPECT_EQ(Field(calls[1], "samples"), std::to_string(piece));
  EXPECT_EQ(Field(calls[2], "first"), std::to_string(chunk[2 * piece]));
  std::vector<uint8_t> expected = AsBytes(chunk, 2 * piece * 2);
  EXPECT_EQ(ReadBytes(base + ".mp3"), expected);

  const std::vector<int16_t> next = Ramp(10, 7);
  EXPECT_EQ(Write(next), 1);  // the encoder takes more: the run goes on
  EXPECT_EQ(close_(), 0);
  const std::vector<uint8_t> more = AsBytes(next, 20);
  expected.insert(expected.end(), more.begin(), more.end());
  expected.insert(expected.end(), kFlushBytes, 0xF1);
  std::memcpy(expected.data(), "INFO", 4);
  EXPECT_EQ(ReadBytes(base + ".mp3"), expected);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beEncodeChunk", "beEncodeChunk", "beEncodeChunk",
                                               "beDeinitStream", "beCloseStream", "beWriteInfoTag",
                                               "unload"}));
}

// An encoder that writes past the output buffer, or says it put more there
// than the buffer holds, is caught at once: its call counts as failed, none
// of its bytes reach the file, and it is asked for nothing more but to close
// its stream. The file still gets its tag.
TEST_F(PluginRunTest, EncoderWritingPastTheBufferIsCalledNoMore) {
  Load();
  const struct {
    const char* config;
  } rows[] = {
      {"output none\noverrun 1\n"},     // one byte into the guard
      {"output none\noverrun 4096\n"},  // the whole guard
      {"output none\nclaim 65537\n"},   // a length beyond the buffer
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.config);
    Configure(row.config);
    const std::string base = Base("broken");
    const TrackInfo info{4, "T", nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
    ClearLog();
    EXPECT_EQ(Write(Ramp(100)), 0);
    EXPECT_EQ(Write(Ramp(100)), 0);
    EXPECT_EQ(close_(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"beEncodeChunk", "beCloseStream", "unload"}));
    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->start, 0u);  // nothing but the tag
    EXPECT_EQ(tag->items, (std::map<std::string, std::string>{{"Title", "T"}, {"Track", "4"}}));

    // The next run starts with a whole guard and a sound encoder.
    Configure("");
    ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
    EXPECT_EQ(Write(Ramp(10)), 1);
    close_();
    EXPECT_EQ(fs::file_size(base + ".mp3"), 20 + kFlushBytes);
  }
}

TEST_F(PluginRunTest, WriteReturnsZeroWhenEncoderFailsAndRunGoesOn) {
  Load();
  Configure("encode_fail_at 2\n");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  const std::vector<int16_t> a = Ramp(10);
  const std::vector<int16_t> b = Ramp(10, 100);
  const std::vector<int16_t> c = Ramp(10, 200);
  EXPECT_EQ(Write(a), 1);
  EXPECT_EQ(Write(b), 0);
  EXPECT_EQ(fs::file_size(base + ".mp3"), 20u);  // nothing of the failed chunk
  EXPECT_EQ(Write(c), 1);
  EXPECT_EQ(close_(), 0);
  std::vector<uint8_t> expected = AsBytes(a, 20);
  const std::vector<uint8_t> third = AsBytes(c, 20);
  expected.insert(expected.end(), third.begin(), third.end());
  expected.insert(expected.end(), kFlushBytes, 0xF1);
  std::memcpy(expected.data(), "INFO", 4);
  EXPECT_EQ(ReadBytes(base + ".mp3"), expected);
}

TEST_F(PluginRunTest, WriteWithoutEncoderOutputAppendsNothing) {
  Load();
  Configure("output none\n");
  const std::string base = Base("song");
  ASSERT_NE(OpenEx(base, nullptr, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(1000)), 1);
  EXPECT_EQ(fs::file_size(base + ".mp3"), 0u);
  close_();
}

// Regression: a short write to the output file (a full disk) was reported as
// success.
TEST_F(PluginRunTest, WriteReturnsZeroWhenFileTakesFewerBytes) {
  Load();
  const std::optional<std::string> full = FullDiskBase(dir_);
  if (!full) GTEST_SKIP() << "no full-disk device here";
  const std::string& base = *full;
  const TrackInfo info{1, "t", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(1000)), 0);
  EXPECT_EQ(Write(Ramp(1000)), 0);
  EXPECT_EQ(close_(), 0);
  // Close still went through every step.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beEncodeChunk", "beDeinitStream", "beCloseStream",
                                               "beWriteInfoTag", "unload"}));
}

// --- Open's failures ---

TEST_F(PluginRunTest, OpenWithoutEncoderLibraryReturnsNull) {
  Load(nullptr);
  EXPECT_EQ(open_(Base("song").c_str(), nullptr, 0), nullptr);
  EXPECT_FALSE(fs::exists(Base("song") + ".mp3"));
}

TEST_F(PluginRunTest, OpenFailsWhenRequiredEntryPointIsMissing) {
  for (const char* variant : {"no_vbr_header", "no_close_stream"}) {
    SCOPED_TRACE(variant);
    Unload();
    ClearLog();
    Load(variant);
    EXPECT_EQ(open_(Base("song").c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "unload"}));
    EXPECT_FALSE(fs::exists(Base("song") + ".mp3"));
  }
}

TEST_F(PluginRunTest, OpenFailsWhenEncoderRefusesStream) {
  Load();
  Configure("init_result 2\n");
  EXPECT_EQ(open_(Base("song").c_str(), nullptr, 0), nullptr);
  // No stream to close on this path.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "unload"}));
  EXPECT_FALSE(fs::exists(Base("song") + ".mp3"));
}

TEST_F(PluginRunTest, OpenFailsWhenFileCannotBeCreatedAndClosesStream) {
  Load();
  EXPECT_EQ(open_(Base("no-such-folder/song").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beCloseStream", "beWriteInfoTag", "unload"}));
  EXPECT_EQ(Field(LinesOf("beCloseStream").at(0), "stream"), std::to_string(kFakeStream));
  // The stream is ended as a run ends it, for the DLL to free it, with a
  // name that opens no file.
  EXPECT_EQ(Field(LinesOf("beWriteInfoTag").at(0), "stream"), std::to_string(kFakeStream));
  EXPECT_EQ(Field(LinesOf("beWriteInfoTag").at(0), "file"), "");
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

// --- Calls out of order (regressions: they used stale or null state) ---

TEST_F(PluginRunTest, WriteWithoutOpenRunReturnsZero) {
  Load();
  EXPECT_EQ(Write(Ramp(10)), 0);
  Configure("init_result 1\n");
  EXPECT_EQ(open_(Base("song").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(Write(Ramp(10)), 0);  // after a failed Open as well
  EXPECT_TRUE(LinesOf("beEncodeChunk").empty());
}

TEST_F(PluginRunTest, CloseWithoutOpenRunOrTwiceDoesNothing) {
  Load();
  EXPECT_EQ(close_(), 0);
  EXPECT_TRUE(Log().empty());

  const std::string base = Base("song");
  TrackInfo info{1, "Title", nullptr, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
  EXPECT_EQ(Write(Ramp(10)), 1);
  EXPECT_EQ(close_(), 0);
  const std::vector<std::string> log = Log();
  const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
  EXPECT_EQ(close_(), 0);
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(ReadBytes(base + ".mp3"), file);
}

TEST_F(PluginRunTest, OpenWhileRunIsOpenReturnsNullAndLeavesRun) {
  Load();
  const std::string a = Base("a");
  ASSERT_NE(OpenEx(a, nullptr, 44100, 2), nullptr);
  const std::vector<int16_t> first = Ramp(10);
  EXPECT_EQ(Write(first), 1);

  EXPECT_EQ(open_(Base("b").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(OpenEx(Base("c"), nullptr, 8000, 1), nullptr);
  EXPECT_FALSE(fs::exists(Base("b") + ".mp3"));
  EXPECT_FALSE(fs::exists(Base("c") + ".mp3"));

  const std::vector<int16_t> second = Ramp(10, 10);
  EXPECT_EQ(Write(second), 1);
  EXPECT_EQ(close_(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"load", "beInitStream", "beEncodeChunk",
                                               "beEncodeChunk", "beDeinitStream", "beCloseStream",
                                               "beWriteInfoTag", "unload"}));
  std::vector<uint8_t> expected = AsBytes(Ramp(20), 40);
  expected.insert(expected.end(), kFlushBytes, 0xF1);
  std::memcpy(expected.data(), "INFO", 4);
  EXPECT_EQ(ReadBytes(a + ".mp3"), expected);

  // The refused OpenEx stored no format either.
  ASSERT_NE(open_(Base("d").c_str(), nullptr, 0), nullptr);
  close_();
  EXPECT_EQ(LastConfigHex(), ConfigHex({44100, 0, 0, 6, 0, 0}));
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
    const char* what;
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
    SCOPED_TRACE(row.what);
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


// --- Where the encoder library is loaded from ---

// Windows: by its plain name through the system's DLL search, not from the
// plug-in's folder. POSIX: from the plug-in's folder, which no search covers.
TEST_F(PluginRunTest, EncoderLibraryIsLoadedWhereThePlatformLooksForIt) {
  const fs::path beside = dir_ / "plugin";
  const fs::path searched = dir_ / "searched";
  fs::create_directories(beside);
  fs::create_directories(searched);
  const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
  fs::copy_file(plugin, beside / plugin.filename());
  const fs::path fake = ExecutableFolder() / "fakes" / "full" / platform::kEncoderLibraryName;
  struct Row {
    const char* what;
    fs::path fakeIn;
    bool loads;
  } rows[] = {
      {"beside the plug-in only", beside, kEncoderLoadedBesidePlugIn},
      {"in a searched folder only", searched, !kEncoderLoadedBesidePlugIn},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(beside / platform::kEncoderLibraryName);
    fs::remove(searched / platform::kEncoderLibraryName);
    fs::copy_file(fake, row.fakeIn / platform::kEncoderLibraryName);
    UseEncoderFolder(searched);
    {
      LoadedLibrary library(beside / plugin.filename());
      ASSERT_TRUE(library.loaded());
      const auto query = reinterpret_cast<decltype(&::QueryEncoder)>(library.Symbol("QueryEncoder"));
      ASSERT_NE(query, nullptr);
      const char* version = query();
      EXPECT_EQ(version != nullptr, row.loads);
    }
    UseEncoderFolder(fs::path());
  }
}

// --- File names and long texts at Close ---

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
    const char* what;
    const char* title;
    const char* comment;
    bool titleCut, commentCut;
  } rows[] = {
      {"one 20 MB title", e2.c_str(), "short", true, false},
      {"two long texts: both cut to one length", euro.c_str(), ascii.c_str(), true, true},
      {"texts that fit stay whole", "\xE2\x82\xAC", ascii.c_str(), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TrackInfo info{1, row.title, "Artist", nullptr, nullptr, nullptr, row.comment};
    const std::string base = Base("long");
    ASSERT_NE(OpenEx(base, &info, 44100, 2), nullptr);
    EXPECT_EQ(Write(Ramp(10)), 1);
    close_();
    const std::vector<uint8_t> file = ReadBytes(base + ".mp3");
    const std::optional<ApeTagSeen> tag = ReadApeTagAtEnd(file);
    ASSERT_TRUE(tag.has_value());
    const size_t itemArea = file.size() - tag->start - 32;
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
}  // namespace orvane::test
