// One stream of our library over libmp3lame, below the entry points: after a
// failure inside the engine the stream is dead and the engine is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "lame_enc/lame_stream.h"
#include "lame_enc/result_codes.h"
#include "tests/lame_enc/encoder_library.h"
#include "tests/lame_enc/test_signal.h"

namespace orvane::lame_enc {
namespace {

using test_support::Chirp;
using test_support::MakeConfig;
using test_support::QualityFields;

// Builds a 44.1 kHz stereo stream at CBR 320. The result starts as a failure code, so a Create
// that never writes it fails the check instead of passing by chance.
std::unique_ptr<LameStream> NewStream() {
  uint32_t result = kResultEncoderFailed;
  std::unique_ptr<LameStream> stream =
      LameStream::Create(MakeConfig(QualityFields{12, 320, 0, 0}, 44100, 2), &result);
  EXPECT_EQ(result, kResultOk);
  return stream;
}

// Checks that a buffer still holds only its prefill, which shows that no byte was written. An
// empty buffer also counts as all equal.
bool AllEqual(const std::vector<uint8_t>& bytes, uint8_t fill) {
  return std::all_of(bytes.begin(), bytes.end(), [fill](uint8_t b) { return b == fill; });
}

TEST(LameStream, AfterAnEngineFailureEveryCallFailsWithoutTheEngine) {
  // A gain of 2.4 drives the sweep to 0.96 of full scale.
  const std::vector<int16_t> samples = Chirp(44100, 2, 44100, 2.4);
  const auto count = static_cast<uint32_t>(samples.size());
  // The first case gives the call enough room. The second gives it 16 bytes, which is too few for
  // the encoded second, so the engine fails and the stream becomes dead.
  struct Row {
    const char* why;
    uint64_t firstCapacity;  // the room the first call gets
    uint32_t firstResult;
  } cases[] = {
      {"room for the call", 0, kResultOk},
      {"too little room", 16, kResultBufferTooSmall},
  };
  for (const Row& row : cases) {
    SCOPED_TRACE(row.why);
    std::unique_ptr<LameStream> stream = NewStream();
    ASSERT_TRUE(stream);
    std::vector<uint8_t> output(stream->CallOutputBytes(count), 0xFF);
    // Presetting 7 shows whether a failing call really sets the length to 0.
    uint32_t length = 7;
    // A capacity of 0 here means the whole buffer sized by CallOutputBytes.
    const uint64_t capacity = row.firstCapacity != 0 ? row.firstCapacity : output.size();
    EXPECT_EQ(stream->Encode(samples.data(), count, output.data(), capacity, &length),
              row.firstResult);
    const bool failed = row.firstResult != kResultOk;
    EXPECT_EQ(stream->failed(), failed);
    if (failed) {
      EXPECT_EQ(length, 0u);
    }

    // One pass prefills 0x00 and the other 0xFF, so a stray write of either value shows up in the
    // other pass.
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      std::fill(output.begin(), output.end(), fill);
      length = 7;
      const uint32_t again = stream->Encode(samples.data(), count, output.data(),
                                            stream->CallOutputBytes(count), &length);
      if (failed) {
        EXPECT_EQ(again, kResultStreamFailed);
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(AllEqual(output, fill));  // nothing written
      } else {
        EXPECT_EQ(again, kResultOk);
        EXPECT_GT(length, 0u);
      }
    }
    // The Flush buffer is prefilled with 0xFF so that the failed case can prove Flush wrote
    // nothing.
    std::vector<uint8_t> flushed(stream->minOutputBytes(), 0xFF);
    length = 7;
    EXPECT_EQ(stream->Flush(flushed.data(), &length), failed ? kResultStreamFailed : kResultOk);
    EXPECT_EQ(stream->flushed(), !failed);
    if (failed) {
      EXPECT_EQ(length, 0u);
      EXPECT_TRUE(AllEqual(flushed, 0xFF));
    }
    // Only a stream that worked to the end has an Info frame to give.
    EXPECT_EQ(stream->InfoFrame().empty(), failed);
  }
}

}  // namespace
}  // namespace orvane::lame_enc
