// --verify's check of a finished file: decoded whole, it must give what was
// encoded. The MP3s are built here from silent MPEG-1 Layer III frames.
#include "apps/encode/finish/verify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// 128 kbps, 44100 Hz, stereo, no padding: 417 bytes that decode to 1152
// samples of silence (all side information zero).
constexpr size_t kFrameBytes = 417;
// Each frame adds this many samples to the decoded length.
constexpr uint64_t kFrameSamples = 1152;
// Twelve frames make 12 × 417 = 5004 bytes, which decode to 12 × 1152 = 13824 samples.
constexpr int kFrames = 12;

// Only the four header bytes are set on a zeroed frame, and the same frame is repeated count
// times.
std::string SilentFrames(int count) {
  std::string frame(kFrameBytes, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x00';
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += frame;
  return bytes;
}

// Stands for what the encode reported: the samples per channel, equal input and output rates, and
// the channel count that the decoded file must match.
EncodeResult Encoded(uint64_t frames, uint16_t channels = 2) {
  EncodeResult result;
  result.ok = true;
  result.frames = frames;
  result.sampleRate = 44100;
  result.outputRate = 44100;
  result.channels = channels;
  return result;
}

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

TEST(VerifyAudio, AFileMustDecodeWholeToWhatWasEncoded) {
  struct Row {
    std::function<void(std::string*)> damage;
    EncodeResult result;
    std::string expected;  // "" or a piece of the reason
    const char* why;
  };
  // This is 13824 samples, the length an undamaged file decodes to.
  const uint64_t whole = kFrames * kFrameSamples;
  // Cutting kFrameBytes / 2 removes 208 bytes. The replace at 5 × 417 = 2085 overwrites the header
  // of the sixth frame. whole + 1 asks for one sample more than twelve frames can give.
  const Row rows[] = {
      {[](std::string*) {}, Encoded(whole), "", "every frame decodes, to the input's length"},
      {[](std::string* b) { b->resize(b->size() - kFrameBytes / 2); }, Encoded(whole),
       "decodes to", "the last frame cut short"},
      {[](std::string* b) { b->resize(b->size() - kFrameBytes); }, Encoded(whole), "decodes to",
       "the last frame missing"},
      {[](std::string* b) { b->replace(5 * kFrameBytes, 4, "\x12\x34\x56\x78"); },
       Encoded(whole), "the check failed", "a frame in the middle damaged"},
      {[](std::string*) {}, Encoded(whole + 1), "decodes to",
       "one sample fewer than the input had"},
      {[](std::string*) {}, Encoded(whole, 1), "channel", "the input had one channel"},
      {[](std::string* b) { b->clear(); }, Encoded(0), "the check failed", "no audio at all"},
  };
  test_support::TempFolder folder("orvane-verify");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string bytes = SilentFrames(kFrames);
    row.damage(&bytes);
    const fs::path path = folder.path() / "t.mp3";
    // trunc makes each row's file replace the previous row's file at the same path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const std::string why = VerifyAudio(Utf8(path), row.result);
    // An empty expected text means the check must pass, returning "".
    if (row.expected.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(row.expected), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace orvane::encode
