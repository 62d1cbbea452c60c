// Samples deeper than 16 bits made into the 16-bit PCM that the plug-in
// takes: rounded to the nearest 16-bit step by default, so that digital
// silence stays silence and the encoder is not handed noise to encode; with
// dither asked for, triangular (TPDF) dither of one step before the
// rounding, from a fixed seed, so that the same input gives the same MP3.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::audio {

class DepthTo16 {
 public:
  explicit DepthTo16(bool dither) : dither_(dither) {}

  // in: integer samples scaled to 32 bits (full scale at the int32 limits,
  // as libsndfile hands out every integer depth).
  void FromInt32(const int32_t* in, int16_t* out, size_t count);
  // in: float samples, full scale at -1.0 and +1.0. Samples beyond are
  // clipped and counted; NaN becomes silence and counts too.
  void FromFloat(const float* in, int16_t* out, size_t count);

  // Samples of FromFloat that lay beyond full scale.
  uint64_t clipped() const { return clipped_; }
  bool dither() const { return dither_; }

 private:
  // 16 random bits (xorshift32, high half).
  uint32_t NextStep();
  // Triangular over (-1, +1) step, in 32-bit units; 0 without dither.
  int64_t Dither();

  bool dither_;
  uint32_t state_ = 0x9E3779B9u;
  uint64_t clipped_ = 0;
};

}  // namespace orvane::audio
