// The fixture of the plug-in's run tests: each test loads its own copy of the
// plug-in from a fresh folder, beside the fake encoder library it needs, so
// that every test starts from the state at load; and reads back what the fake
// logged of its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "platform/module.h"
#include "plugin/exports.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {

inline constexpr uint32_t kFakeStream = 333;
inline constexpr size_t kFlushBytes = 8;  // the fake's default flush: 8 bytes of 0xF1

// Samples that differ from their neighbours and never repeat within a test.
inline std::vector<int16_t> Ramp(size_t count, int offset = 0) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((i + offset) % 32749);
  return samples;
}

inline std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples, size_t byteCount) {
  std::vector<uint8_t> bytes(byteCount);
  for (size_t i = 0; i < byteCount; ++i) {
    const uint16_t s = static_cast<uint16_t>(samples[i / 2]);
    bytes[i] = static_cast<uint8_t>(i % 2 == 0 ? s : s >> 8);
  }
  return bytes;
}

// The value of "key=" in a log line, up to the next blank.
inline std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 2;
  const size_t end = key == "file" ? line.rfind(" size=") : line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

inline std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

struct ConfigFields {
  uint32_t sampleRate = 44100;
  uint32_t mode = 0;
  uint32_t bitrate = 0;
  uint32_t preset = 0;
  uint32_t enableVbr = 0;
  uint32_t vbrQuality = 0;
};

// BE_CONFIG as bytes, built from the offsets, not from the struct.
inline std::string ConfigHex(const ConfigFields& f) {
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
    const std::filesystem::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    std::filesystem::copy_file(plugin, dir_ / plugin.filename(), std::filesystem::copy_options::overwrite_existing);
    if (variant != nullptr) {
      std::filesystem::copy_file(ExecutableFolder() / "fakes" / variant / platform::kEncoderLibraryName,
                    dir_ / platform::kEncoderLibraryName, std::filesystem::copy_options::overwrite_existing);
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
    UseEncoderFolder(std::filesystem::path());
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
  void ClearLog() { std::filesystem::remove(dir_ / "fake_lame.log"); }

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
  const std::filesystem::path dir_ = temp_.path();
  std::unique_ptr<LoadedLibrary> library_;
  decltype(&::QueryEncoder) queryEncoder_ = nullptr;
  decltype(&::OpenEx) openEx_ = nullptr;
  decltype(&::Open) open_ = nullptr;
  decltype(&::Write) write_ = nullptr;
  decltype(&::Close) close_ = nullptr;
};

}  // namespace orvane::test_support
