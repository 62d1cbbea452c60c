// The encoder library loaded from beside the test program, with its entry
// points looked up under their plain names, as the plug-in does.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lame_enc/encoder_api.h"
#include "platform/module.h"

namespace orvane::test_support {

struct EncoderLibrary {
  struct ModuleFree {
    void operator()(void* module) const { platform::UnloadModule(module); }
  };
  std::unique_ptr<void, ModuleFree> module;
  lame_enc::BeVersionFn beVersion = nullptr;
  lame_enc::BeInitStreamFn beInitStream = nullptr;
  lame_enc::BeEncodeChunkFn beEncodeChunk = nullptr;
  lame_enc::BeDeinitStreamFn beDeinitStream = nullptr;
  lame_enc::BeCloseStreamFn beCloseStream = nullptr;
  lame_enc::BeWriteVbrHeaderFn beWriteVBRHeader = nullptr;
  lame_enc::BeWriteInfoTagFn beWriteInfoTag = nullptr;

  // True when the library and all seven entry points were found.
  bool complete() const;
};

// The library of this platform (kEncoderLibraryName), loaded once for the
// test program. Check complete() before use.
const EncoderLibrary& Encoder();

// 0xAA in every byte of a handle: where a library writes its handle, a handle
// written only in part keeps some of these bytes and does not work.
inline constexpr lame_enc::StreamHandle kUnwrittenHandle =
    static_cast<lame_enc::StreamHandle>(0xAAAAAAAAAAAAAAAAull);

// A BE_CONFIG as the plug-in fills it: kind, layout, size, rate, mode, the
// write-VBR-header flag and the quality word, plus the row's fields.
struct QualityFields {
  uint32_t preset = 0;
  uint32_t bitrate = 0;
  uint32_t enableVbr = 0;
  uint32_t vbrQuality = 0;
};
lame_enc::BE_CONFIG MakeConfig(const QualityFields& row, uint32_t sampleRate, uint32_t channels);

// One whole stream through the entry points: beInitStream, beEncodeChunk with
// chunk sizes taken in turn from chunkSamples, beDeinitStream, beCloseStream.
// The encoded bytes in order; failures are reported to the running test.
// *stream receives the (closed) handle when not null. The handle starts as
// kUnwrittenHandle, so a library that writes only part of it fails here.
std::vector<uint8_t> EncodeStream(const EncoderLibrary& library, lame_enc::BE_CONFIG config,
                                  std::span<const int16_t> samples,
                                  std::span<const uint32_t> chunkSamples,
                                  lame_enc::StreamHandle* stream = nullptr);

}  // namespace orvane::test_support
