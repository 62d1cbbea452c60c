// One encoder stream over a libmp3lame context.
#pragma once

#include <lame/lame.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lame_enc/encoder_api.h"

namespace orvane::lame_enc {

// libmp3lame's documented worst case for a call that makes samplesPerChannel
// samples at the rate the engine encodes at: 1.25 bytes per sample and 7200
// bytes for frames still in the engine.
uint64_t WorstCaseOutputBytes(uint64_t samplesPerChannel);

class LameStream {
 public:
  // Configures a stream from config. Null with *result set to the failure
  // (see result_codes.h); otherwise *result is kResultOk.
  static std::unique_ptr<LameStream> Create(const BE_CONFIG& config,
                                            uint32_t* result);

  // The chunk the library suggests: one MPEG frame's samples, all channels
  // counted (in the engine's samples; when it resamples, a frame takes more
  // or fewer input samples).
  uint32_t samplesPerChunk() const { return samplesPerChunk_; }
  // The output area that a call of samplesPerChunk() input samples, and the
  // final flush, need at most, counted at the rate the engine encodes at:
  // where it raises the rate (28,000 to 32,000 Hz, say), the same input makes
  // more frames.
  uint32_t minOutputBytes() const { return minOutputBytes_; }
  // The output area that a call of sampleCount samples needs at most, the
  // sample held back from the last call included.
  uint64_t CallOutputBytes(uint32_t sampleCount) const;

  // Encodes sampleCount interleaved 16-bit samples (all channels counted)
  // into output, which holds capacity bytes (CallOutputBytes(sampleCount)
  // always suffices). With two channels a last sample without its partner is
  // held back and paired with the first of the next call. Sets *outputLength
  // to the bytes written, 0 on failure; kResultOk or the failure. After a
  // failure of the engine the stream is dead: this and Flush return
  // kResultStreamFailed without calling it.
  uint32_t Encode(const int16_t* samples, uint32_t sampleCount, uint8_t* output,
                  uint64_t capacity, uint32_t* outputLength);
  // Encodes what the engine still holds and ends the stream; a held-back
  // half pair is dropped. The output area must hold minOutputBytes(). Later
  // calls deliver nothing. Sets *outputLength; kResultOk or the failure.
  uint32_t Flush(uint8_t* output, uint32_t* outputLength);
  bool flushed() const { return flushed_; }
  // True once the engine failed on the stream.
  bool failed() const { return failed_; }

  // The Info/Xing frame that belongs over the stream's first frame, valid
  // after Flush; empty when the stream was configured without one.
  std::vector<uint8_t> InfoFrame() const;

 private:
  struct LameCloser {
    void operator()(lame_t lame) const { lame_close(lame); }
  };
  using LameHandle = std::unique_ptr<lame_global_flags, LameCloser>;

  LameStream(LameHandle lame, int channels);
  // Encodes frameCount whole frames (one sample per channel each) into at
  // most capacity bytes. Bytes written, or a negative engine result (also for
  // a count that the engine claims beyond the room it was given).
  int64_t EncodeFrames(const int16_t* samples, uint64_t frameCount, uint8_t* output,
                       uint64_t capacity);
  // Marks the stream dead and turns an engine result into ours.
  uint32_t Fail(int64_t engineResult);

  LameHandle lame_;
  int channels_;
  uint32_t samplesPerChunk_ = 0;
  uint32_t minOutputBytes_ = 0;
  // The rates into and out of the engine: n input samples make up to
  // n * outputRate_ / inputRate_ (rounded up) samples that it encodes.
  uint64_t outputRate_ = 1;
  uint64_t inputRate_ = 1;
  std::optional<int16_t> heldSample_;
  bool flushed_ = false;
  bool failed_ = false;
};

}  // namespace orvane::lame_enc
