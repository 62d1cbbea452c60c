// The real LAME DLL, built from Debian's lame source package, loaded from
// beside this program as the plug-in loads it, and driven through the entry
// point types the plug-in uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "tests/lame_enc/encoder_library.h"
#include "tests/lame_enc/test_signal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mp3_frames.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

TEST(LameEncDll, ReportsEngineVersion3_100) {
  ASSERT_TRUE(Encoder().complete());
  lame_enc::BE_VERSION version;
  std::memset(&version, 0xFF, sizeof version);
  Encoder().beVersion(&version);
  EXPECT_EQ(version.engineMajor, 3);
  EXPECT_EQ(version.engineMinor, 100);
}

// One second of stereo at CBR 128 through the entry points: whole MPEG-1
// frames of 128 kbps at 44.1 kHz, led by the Info frame that beWriteInfoTag
// fills in after the file is closed.
TEST(LameEncDll, ShortEncodeGivesFramesAndTheInfoHeader) {
  ASSERT_TRUE(Encoder().complete());
  TempFolder dir{"orvane-lame-"};
  ASSERT_FALSE(dir.path().empty());
  const std::vector<int16_t> samples = Chirp(44100, 2, 44100);
  const uint32_t chunks[] = {4608};
  lame_enc::StreamHandle stream = 0;
  const std::vector<uint8_t> bytes =
      EncodeStream(Encoder(), MakeConfig(QualityFields{12, 128, 0, 0}, 44100, 2), samples, chunks,
                   &stream);

  size_t rest = 0;
  const auto frames = SplitFrames(bytes, &rest);
  EXPECT_EQ(rest, 0u);
  // 44100 samples are 38.3 frames of 1152, plus the encoder's delay and
  // padding and the Info frame.
  ASSERT_GE(frames.size(), 40u);
  ASSERT_LE(frames.size(), 43u);
  for (const auto& frame : frames) {
    const auto header = ParseFrameHeader(frame);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->sampleRate, 44100);
    EXPECT_EQ(header->bitrateKbps, 128);
    EXPECT_EQ(header->channels, 2);
  }

  const auto mp3 = dir.path() / "one second.mp3";
  ASSERT_TRUE(WriteFile(mp3, bytes));
  EXPECT_EQ(Encoder().beWriteInfoTag(stream, mp3.string().c_str()), 0u);
  const std::vector<uint8_t> finished = ReadBytes(mp3);
  ASSERT_EQ(finished.size(), bytes.size());
  const auto first = SplitFrames(finished).at(0);
  EXPECT_TRUE(IsInfoFrame(first));
  EXPECT_TRUE(Contains(first, std::string_view("LAME")));
  // Only the first frame changes.
  EXPECT_TRUE(std::equal(bytes.begin() + first.size(), bytes.end(), finished.begin() + first.size()));
}

}  // namespace
}  // namespace orvane::test_support
