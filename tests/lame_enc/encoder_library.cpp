/*
 * Loads the encoder library once, looks up its seven entry points by name, and drives whole encode
 * streams through them. Encoder() builds the record on its first call. Callers must check
 * complete(), because Load returns a partly filled record when the module or a symbol is missing.
 * MakeConfig fills a BE_CONFIG, and EncodeStream runs init, chunks, flush and close, appending
 * each call's output bytes in order.
 */
#include "tests/lame_enc/encoder_library.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::test_support {
namespace {

// Fn is deduced from the field's type, so each lookup casts the symbol address to that entry
// point's own function-pointer type.
template <typename Fn>
void Lookup(void* module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(platform::ModuleSymbol(module, name));
}

EncoderLibrary Load() {
  EncoderLibrary library;
  // The library that users get, in bin/, seen from this program's folder.
  library.module.reset(platform::LoadModuleBesideSelf(ORVANE_ENCODER_LIBRARY_FROM_TEST));
  void* module = library.module.get();
  // With no module, every entry point stays null and complete() reports false.
  if (module == nullptr) return library;
  Lookup(module, "beVersion", &library.beVersion);
  Lookup(module, "beInitStream", &library.beInitStream);
  Lookup(module, "beEncodeChunk", &library.beEncodeChunk);
  Lookup(module, "beDeinitStream", &library.beDeinitStream);
  Lookup(module, "beCloseStream", &library.beCloseStream);
  Lookup(module, "beWriteVBRHeader", &library.beWriteVBRHeader);
  Lookup(module, "beWriteInfoTag", &library.beWriteInfoTag);
  return library;
}

}  // namespace

bool EncoderLibrary::complete() const {
  return module && beVersion && beInitStream && beEncodeChunk && beDeinitStream &&
         beCloseStream && beWriteVBRHeader && beWriteInfoTag;
}

const EncoderLibrary& Encoder() {
  // The function-local static is built on the first call and lives until program exit, when the
  // unique_ptr deleter unloads the module.
  static const EncoderLibrary library = Load();
  return library;
}

lame_enc::BE_CONFIG MakeConfig(const QualityFields& row, uint32_t sampleRate, uint32_t channels) {
  // Value-initialised, so fields not set below, such as the output sample rate, are zero.
  lame_enc::BE_CONFIG config{};
  config.configKind = lame_enc::kConfigKindLame;
  config.layoutVersion = lame_enc::kConfigLayoutVersion;
  config.recordSize = sizeof(lame_enc::BE_CONFIG);
  config.sampleRate = sampleRate;
  // Any channel count other than 1 is encoded as stereo.
  config.mode = channels == 1 ? lame_enc::kModeMono : lame_enc::kModeStereo;
  config.bitrate = row.bitrate;
  config.preset = row.preset;
  config.writeVbrHeader = 1;
  config.enableVbr = row.enableVbr;
  config.vbrQuality = row.vbrQuality;
  config.qualityWord = lame_enc::kQualityWord;
  return config;
}

std::vector<uint8_t> EncodeStream(const EncoderLibrary& library, lame_enc::BE_CONFIG config,
                                  std::span<const int16_t> samples,
                                  std::span<const uint32_t> chunkSamples,
                                  lame_enc::StreamHandle* stream) {
  std::vector<uint8_t> encoded;
  uint32_t samplesPerChunk = 0;
  uint32_t minOutputBytes = 0;
  lame_enc::StreamHandle handle = kUnwrittenHandle;
  const uint32_t init = library.beInitStream(&config, &samplesPerChunk, &minOutputBytes, &handle);
  EXPECT_EQ(init, 0u) << "beInitStream";
  if (init != 0) return encoded;
  if (stream != nullptr) *stream = handle;

  // Room for libmp3lame's worst case of the largest chunk (counted generously
  // in samples of all channels), and for the flush.
  const uint32_t largest = *std::max_element(chunkSamples.begin(), chunkSamples.end());
  EXPECT_GT(largest, 0u) << "chunk sizes must not all be 0";
  if (largest == 0) return encoded;
  // For example, a largest chunk of 4608 gives 4608 * 5 / 4 + 7200 = 12960 bytes, or
  // minOutputBytes if that is larger. This one buffer is reused for every chunk and for the flush.
  std::vector<uint8_t> output(std::max<size_t>(largest * size_t{5} / 4 + 7200, minOutputBytes));
  size_t position = 0;
  // turn cycles through chunkSamples, and the last chunk is cut to the samples left. A 0 entry
  // passes count 0 and only moves to the next size.
  for (size_t turn = 0; position < samples.size(); ++turn) {
    const uint32_t count = static_cast<uint32_t>(
        std::min<size_t>(chunkSamples[turn % chunkSamples.size()], samples.size() - position));
    uint32_t length = 0;
    const uint32_t result =
        library.beEncodeChunk(handle, count, samples.data() + position, output.data(), &length);
    EXPECT_EQ(result, 0u) << "beEncodeChunk at sample " << position;
    if (result != 0) return encoded;
    encoded.insert(encoded.end(), output.begin(), output.begin() + length);
    position += count;
  }
  uint32_t length = 0;
  EXPECT_EQ(library.beDeinitStream(handle, output.data(), &length), 0u) << "beDeinitStream";
  encoded.insert(encoded.end(), output.begin(), output.begin() + length);
  EXPECT_EQ(library.beCloseStream(handle), 0u) << "beCloseStream";
  return encoded;
}

}  // namespace orvane::test_support
