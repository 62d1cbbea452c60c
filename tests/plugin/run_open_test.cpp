// A whole run in the encoder's order; how Open and OpenEx configure the
// encoder from the sample format and the stored quality; Open's refusal when
// the file cannot be made; and calls out of order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lame_enc/encoder_api.h"
#include "tests/plugin/quality_store.h"
#include "tests/plugin/run_fixture.h"
#include "tests/support/file_bytes.h"
#include "win32compat/registry.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

// --- A whole run ---

TEST_F(PluginRunTest, RunCallsEncoderInOrderAndFileHoldsItsBytes) {
  Load();
  // Every bit of the pointer-sized handle must come back, the top one too:
  // 0xDEADBEEF with 32-bit pointers, all sixteen digits with 64-bit ones.
  const auto handle = static_cast<orvane::lame_enc::StreamHandle>(0xCAFEF00DDEADBEEFull);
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

// --- Open's failures ---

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

}  // namespace
}  // namespace orvane::test_support
