// The single process-wide encoding run: what Open sets up, Write feeds and
// Close ends. One instance, static storage, valid from load to unload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/module.h"
#include "lame_enc/encoder_api.h"
#include "plugin/track_info.h"

namespace orvane::plugin {

inline constexpr uint32_t kOutputBufferSize = 65536;
// Bytes right behind the output buffer that hold a known pattern during a
// run. The encoder is not told the buffer's size; an encoder that wrote past
// it changes them, and the run stops calling it.
inline constexpr uint32_t kOutputGuardSize = 4096;
// What the guard holds: a pattern that no run of encoder output looks like.
// Made at compile time, so that filling and checking it are one memcpy and
// one memcmp.
inline constexpr std::array<uint8_t, kOutputGuardSize> kOutputGuardPattern = [] {
  std::array<uint8_t, kOutputGuardSize> pattern{};
  for (uint32_t i = 0; i < kOutputGuardSize; ++i) pattern[i] = static_cast<uint8_t>(i * 167 + 13);
  return pattern;
}();
// The host's path, ".mp3" and the terminator.
inline constexpr uint32_t kOutputPathSize = 260;
inline constexpr uint32_t kMaxHostPathBytes = kOutputPathSize - 5;
inline constexpr uint32_t kVersionTextSize = 16;
inline constexpr uint32_t kDefaultSampleRate = 44100;
inline constexpr uint16_t kDefaultChannelCount = 2;

// Plain fields without destructors on purpose: nothing may run at unload, and
// Close leaves stale values that mean nothing until the next Open.
struct EncoderStateRecord {
  platform::ModuleHandle library;
  lame_enc::BeInitStreamFn beInitStream;
  lame_enc::BeEncodeChunkFn beEncodeChunk;
  lame_enc::BeDeinitStreamFn beDeinitStream;
  lame_enc::BeCloseStreamFn beCloseStream;
  lame_enc::BeWriteVbrHeaderFn beWriteVBRHeader;
  lame_enc::BeWriteInfoTagFn beWriteInfoTag;  // may stay null
  lame_enc::StreamHandle stream;
  FILE* output;
  uint8_t outputBuffer[kOutputBufferSize];
  uint8_t outputGuard[kOutputGuardSize];
  uint32_t outputLength;
  // The most samples one encoder call takes, from what beInitStream reported.
  uint32_t samplesPerCall;
  char outputPath[kOutputPathSize];
  const TrackInfo* trackInfo;
  uint32_t sampleRate;
  uint16_t channelCount;
  char versionText[kVersionTextSize];
  // True from a successful Open to its Close; guards calls out of order.
  bool runOpen;
  // Set when the encoder wrote past the output buffer or reported more bytes
  // than it holds: its stream is in no known state, so the run calls it for
  // nothing but closing the stream.
  bool encoderBroken;
};

static_assert(offsetof(EncoderStateRecord, outputGuard) ==
                  offsetof(EncoderStateRecord, outputBuffer) + kOutputBufferSize,
              "the guard follows the output buffer without a gap");

extern EncoderStateRecord EncoderState;

}  // namespace orvane::plugin
