// The single process-wide encoding run: what Open sets up, Write feeds and
// Close ends. One instance, static storage, valid from load to unload.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/module.h"
#include "lame_enc/encoder_api.h"
#include "plugin/track_info.h"

namespace orvane::plugin {

inline constexpr uint32_t kOutputBufferSize = 65536;
// The host's path, ".mp3" and the terminator.
inline constexpr uint32_t kOutputPathSize = 260;
inline constexpr uint32_t kMaxHostPathBytes = kOutputPathSize - 5;
inline constexpr uint32_t kVersionTextSize = 16;
inline constexpr uint32_t kDefaultSampleRate = 44100;
inline constexpr uint16_t kDefaultChannelCount = 2;

// Plain fields without destructors on purpose: nothing may run at unload, and
// Close leaves stale values that mean nothing until the next Open.
struct EncoderState {
  platform::ModuleHandle library;
  lame::BeInitStreamFn beInitStream;
  lame::BeEncodeChunkFn beEncodeChunk;
  lame::BeDeinitStreamFn beDeinitStream;
  lame::BeCloseStreamFn beCloseStream;
  lame::BeWriteVbrHeaderFn beWriteVBRHeader;
  lame::BeWriteInfoTagFn beWriteInfoTag;  // may stay null
  lame::StreamHandle stream;
  FILE* output;
  uint8_t outputBuffer[kOutputBufferSize];
  uint32_t outputLength;
  char outputPath[kOutputPathSize];
  const TrackInfo* trackInfo;
  uint32_t sampleRate;
  uint16_t channelCount;
  char versionText[kVersionTextSize];
  // True from a successful Open to its Close; guards calls out of order.
  bool runOpen;
};

extern EncoderState encoderState;

}  // namespace orvane::plugin
