#include "lame_enc/lame_stream.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "lame_enc/encoder_config.h"
#include "lame_enc/result_codes.h"

namespace orvane::lame_enc {
namespace {

// The engine counts in int; larger calls go in pieces of this many frames.
constexpr uint64_t kMaxFramesPerCall = uint64_t{1} << 20;
constexpr uint64_t kIntMax = static_cast<uint64_t>(std::numeric_limits<int>::max());

// What a call may make, at the engine's rate, from inputFrames input frames.
uint64_t OutputFrames(uint64_t inputFrames, uint64_t outputRate, uint64_t inputRate) {
  return (inputFrames * outputRate + inputRate - 1) / inputRate;
}

}  // namespace

uint64_t WorstCaseOutputBytes(uint64_t samplesPerChannel) {
  return (samplesPerChannel * 5 + 3) / 4 + 7200;
}

std::unique_ptr<LameStream> LameStream::Create(const BE_CONFIG& config,
                                               uint32_t* result) {
  LameHandle lame(lame_init());
  if (!lame) {
    *result = kResultNoMoreHandles;
    return nullptr;
  }
  *result = ApplyConfig(lame.get(), config);
  if (*result != kResultOk) return nullptr;
  if (lame_init_params(lame.get()) < 0) {
    *result = kResultInvalidParameters;
    return nullptr;
  }
  const int channels = InputChannels(config);
  std::unique_ptr<LameStream> stream(new (std::nothrow) LameStream(std::move(lame), channels));
  if (!stream) {
    *result = kResultNoMoreHandles;
    return nullptr;
  }
  lame_t engine = stream->lame_.get();
  const auto frameSize = static_cast<uint32_t>(lame_get_framesize(engine));
  const int inRate = lame_get_in_samplerate(engine);
  const int outRate = lame_get_out_samplerate(engine);
  if (inRate <= 0 || outRate <= 0) {
    *result = kResultInvalidParameters;
    return nullptr;
  }
  stream->inputRate_ = static_cast<uint64_t>(inRate);
  stream->outputRate_ = static_cast<uint64_t>(outRate);
  stream->samplesPerChunk_ = frameSize * static_cast<uint32_t>(channels);
  // A chunk's worth counted at the output rate: where the engine raises the
  // rate, a chunk of input makes more than one frame.
  const uint64_t minBytes = WorstCaseOutputBytes(
      OutputFrames(frameSize, stream->outputRate_, stream->inputRate_));
  if (minBytes > kIntMax) {
    *result = kResultInvalidParameters;
    return nullptr;
  }
  stream->minOutputBytes_ = static_cast<uint32_t>(minBytes);
  *result = kResultOk;
  return stream;
}

LameStream::LameStream(LameHandle lame, int channels)
    : lame_(std::move(lame)), channels_(channels) {}

int64_t LameStream::EncodeFrames(const int16_t* samples, uint64_t frameCount, uint8_t* output,
                                 uint64_t capacity) {
  int64_t written = 0;
  while (frameCount > 0) {
    const uint64_t frames = std::min(frameCount, kMaxFramesPerCall);
    const auto room = static_cast<int>(std::min(capacity - static_cast<uint64_t>(written), kIntMax));
    const int n = static_cast<int>(frames);
    int got;
    if (channels_ == 2) {
      // libmp3lame only reads the samples; its prototype lacks the const.
      got = lame_encode_buffer_interleaved(lame_.get(), const_cast<short*>(samples), n,
                                           output + written, room);
    } else {
      got = lame_encode_buffer(lame_.get(), samples, samples, n, output + written, room);
    }
    if (got < 0) return got;
    // Never more than the room: a larger count would send the caller reading
    // past its area.
    if (got > room) return -1;
    written += got;
    samples += frames * static_cast<uint64_t>(channels_);
    frameCount -= frames;
  }
  return written;
}

uint32_t LameStream::Fail(int64_t engineResult) {
  failed_ = true;
  // lame_encode_buffer* give -1 when the output area is too small.
  return engineResult == -1 ? kResultBufferTooSmall : kResultEncoderFailed;
}

uint64_t LameStream::CallOutputBytes(uint32_t sampleCount) const {
  const uint64_t frames = (uint64_t{sampleCount} + (heldSample_ ? 1 : 0)) / static_cast<uint64_t>(channels_);
  return WorstCaseOutputBytes(OutputFrames(frames, outputRate_, inputRate_));
}

uint32_t LameStream::Encode(const int16_t* samples, uint32_t sampleCount, uint8_t* output,
                            uint64_t capacity, uint32_t* outputLength) {
  *outputLength = 0;
  // After an engine error its state is unknown; a further call has been
  // seen to crash inside it.
  if (failed_) return kResultStreamFailed;
  if (flushed_) return kResultInvalidHandle;
  if (sampleCount == 0) return kResultOk;

  const auto channels = static_cast<uint64_t>(channels_);
  uint64_t left = sampleCount;
  int64_t written = 0;
  if (heldSample_) {
    const int16_t pair[2] = {*heldSample_, samples[0]};
    heldSample_.reset();
    const int64_t got = EncodeFrames(pair, 1, output, capacity);
    if (got < 0) return Fail(got);
    written = got;
    ++samples;
    --left;
  }
  const uint64_t whole = left / channels;
  const int64_t got = EncodeFrames(samples, whole, output + written,
                                   capacity - static_cast<uint64_t>(written));
  if (got < 0) return Fail(got);
  written += got;
  if (left % channels != 0) heldSample_ = samples[whole * channels];
  *outputLength = static_cast<uint32_t>(written);
  return kResultOk;
}

uint32_t LameStream::Flush(uint8_t* output, uint32_t* outputLength) {
  *outputLength = 0;
  if (failed_) return kResultStreamFailed;
  if (flushed_) return kResultOk;
  heldSample_.reset();
  const int got = lame_encode_flush(lame_.get(), output, static_cast<int>(minOutputBytes_));
  if (got < 0 || static_cast<uint32_t>(got) > minOutputBytes_) return Fail(got < 0 ? got : -1);
  flushed_ = true;
  *outputLength = static_cast<uint32_t>(got);
  return kResultOk;
}

std::vector<uint8_t> LameStream::InfoFrame() const {
  if (failed_) return {};
  // Asked with no room, the engine gives the size it needs (0 when the
  // stream has no Info/Xing frame).
  const size_t size = lame_get_lametag_frame(lame_.get(), nullptr, 0);
  std::vector<uint8_t> frame(size);
  if (size == 0) return frame;
  const size_t got = lame_get_lametag_frame(lame_.get(), frame.data(), frame.size());
  frame.resize(got <= size ? got : 0);
  return frame;
}

}  // namespace orvane::lame_enc
