#include "apps/encode/finish/verify.h"

#include <cstdint>

#include "audio/mp3_decode_check.h"

namespace orvane::encode {
namespace {

// The input's length at the rate the encoder wrote, to the sample below.
uint64_t AtRate(uint64_t frames, uint32_t from, uint32_t to) { return frames * to / from; }

// What may come out beyond the input's length when the decoder cannot take
// the encoder's delay and padding off exactly: when the encoder resampled
// (its header leaves out the resampler's flush) or wrote no Info header (a
// frame too small for it). lame's own files decode the same way: up to
// three frames more, never fewer.
uint64_t Slack(uint32_t rate) { return 3 * uint64_t{rate >= 32000 ? 1152u : 576u}; }

}  // namespace

std::string VerifyAudio(const std::string& path, const EncodeResult& result) {
  audio::Mp3Decoded decoded;
  std::string problem;
  if (!audio::DecodeWholeMp3(path, &decoded, &problem)) return "the check failed: " + problem;
  const uint32_t rate = result.outputRate != 0 ? result.outputRate : result.sampleRate;
  if (decoded.rate != rate || decoded.channels != result.channels) {
    return "the check failed: it decodes at " + std::to_string(decoded.rate) + " Hz with " +
           std::to_string(decoded.channels) + " channel(s), not " + std::to_string(rate) +
           " Hz with " + std::to_string(result.channels);
  }
  const bool resampled = rate != result.sampleRate && result.sampleRate != 0;
  const uint64_t expected = resampled ? AtRate(result.frames, result.sampleRate, rate) : result.frames;
  const uint64_t slack = resampled || !decoded.gapless ? Slack(rate) : 0;
  if (decoded.frames < expected || decoded.frames - expected > slack) {
    return "the check failed: it decodes to " + std::to_string(decoded.frames) +
           " samples per channel, not the input's " + std::to_string(expected);
  }
  return {};
}

}  // namespace orvane::encode
