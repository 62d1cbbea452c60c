// The run against encoder libraries that are missing, lack entry points, refuse
// a stream or misbehave in Write; QueryEncoder; and where the library is
// loaded from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/module.h"
#include "tests/plugin/ape_reader.h"
#include "tests/plugin/run_fixture.h"
#include "tests/support/file_bytes.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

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

// --- Write's failures ---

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

}  // namespace
}  // namespace orvane::test_support
