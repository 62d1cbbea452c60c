/*
 * Implements LoudnessMeter over libebur128. Create checks the channel count and rate, then sets up
 * a library state for integrated loudness and true peak, marking a mono channel as dual mono.
 * AddInt16 and AddFloat feed frames into that state; the first failed add sets a failed flag,
 * after which further adds, Measure and AlbumLoudness stop using the state. AlbumLoudness hands
 * every meter's library state to the library's multi-state measure, so it needs each meter to have
 * been fed all its audio first.
 */
#include "audio/loudness.h"

#include <ebur128.h>

#include <cmath>

namespace orvane::audio {

// Owns the library state and frees it on destruction. failed is the latch that every add and
// measure call checks first.
struct LoudnessMeter::State {
  ebur128_state* meter = nullptr;
  bool failed = false;
  ~State() {
    if (meter != nullptr) ebur128_destroy(&meter);
  }
};

namespace {

// The library reports a programme below its absolute gate as -HUGE_VAL.
// (The call and the read of its result are separate statements: as two
// arguments of one call their order would be unspecified.)
std::optional<double> Finite(int status, double value) {
  // A failed call and a gated-out programme both come out as no loudness, so callers handle one
  // case for both.
  if (status != EBUR128_SUCCESS || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::unique_ptr<LoudnessMeter> LoudnessMeter::Create(uint32_t rate, uint16_t channels,
                                                     std::string* problem) {
  if (channels != 1 && channels != 2) {
    *problem = "loudness is measured for mono and stereo audio only, not " +
             std::to_string(channels) + " channels";
    return nullptr;
  }
  if (rate == 0) {
    *problem = "loudness cannot be measured at a rate of 0 Hz";
    return nullptr;
  }
  // The state is made before ebur128_init, so every later early return frees the library state
  // through ~State.
  auto state = std::make_unique<State>();
  state->meter = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (state->meter == nullptr) {
    *problem = "the loudness meter could not be set up (out of memory?)";
    return nullptr;
  }
  // One channel is heard from both speakers; counted once it would measure
  // 3 dB quieter than the same sound in stereo.
  if (channels == 1 && ebur128_set_channel(state->meter, 0, EBUR128_DUAL_MONO) != EBUR128_SUCCESS) {
    *problem = "the loudness meter refused a mono stream";
    return nullptr;
  }
  return std::unique_ptr<LoudnessMeter>(new LoudnessMeter(std::move(state), rate, channels));
}

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state, uint32_t rate, uint16_t channels)
    : state_(std::move(state)), rate_(rate), channels_(channels) {}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::AddInt16(const int16_t* samples, size_t frames) {
  // Once failed, the library state is never fed again, even if this call's frames would fit.
  if (state_->failed) return false;
  if (ebur128_add_frames_short(state_->meter, samples, frames) != EBUR128_SUCCESS) {
    state_->failed = true;
  }
  return !state_->failed;
}

bool LoudnessMeter::AddFloat(const float* samples, size_t frames) {
  if (state_->failed) return false;
  if (ebur128_add_frames_float(state_->meter, samples, frames) != EBUR128_SUCCESS) {
    state_->failed = true;
  }
  return !state_->failed;
}

Measurement LoudnessMeter::Measure() {
  Measurement result;
  // A failed meter gives the default Measurement: no loudness and peak 0.
  if (state_->failed) return result;
  double loudness = 0.0;
  const int status = ebur128_loudness_global(state_->meter, &loudness);
  result.loudness = Finite(status, loudness);
  // Peak starts at 0 and takes the largest channel's figure. For example, channel peaks of 0.7 and
  // 1.02 give 1.02, since true peak may exceed full scale. A channel whose query fails is skipped.
  for (unsigned channel = 0; channel < channels_; ++channel) {
    double peak = 0.0;
    if (ebur128_true_peak(state_->meter, channel, &peak) == EBUR128_SUCCESS && peak > result.peak) {
      result.peak = peak;
    }
  }
  return result;
}

std::optional<double> AlbumLoudness(const std::vector<LoudnessMeter*>& meters) {
  std::vector<ebur128_state*> states;
  for (LoudnessMeter* meter : meters) {
    // One failed meter makes the whole album unmeasurable, since its state does not hold all of
    // its stream.
    if (meter->state_->failed) return std::nullopt;
    states.push_back(meter->state_->meter);
  }
  // With no meters the library is not called at all.
  if (states.empty()) return std::nullopt;
  double loudness = 0.0;
  const int status = ebur128_loudness_global_multiple(states.data(), states.size(), &loudness);
  return Finite(status, loudness);
}

}  // namespace orvane::audio
