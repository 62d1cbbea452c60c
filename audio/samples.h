// Samples deeper than 16 bits made into the 16-bit PCM that the plug-in
// takes: triangular (TPDF) dither of one 16-bit step, then rounding. The
// dither comes from a fixed seed, so that the same input gives the same MP3.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::audio {

class DitherTo16 {
 public:
  // in: integer samples scaled to 32 bits (full scale at the int32 limits,
  // as libsndfile hands out every integer depth).
  void FromInt32(const int32_t* in, int16_t* out, size_t count);
  // in: float samples, full scale at -1.0 and +1.0. Samples beyond are
  // clipped and counted; NaN becomes silence and counts too.
  void FromFloat(const float* in, int16_t* out, size_t count);

  // Samples of FromFloat that lay beyond full scale.
  uint64_t clipped() const { return clipped_; }

 private:
  // 16 random bits (xorshift32, high half).
  uint32_t NextStep();

  uint32_t state_ = 0x9E3779B9u;
  uint64_t clipped_ = 0;
};

}  // namespace orvane::audio
