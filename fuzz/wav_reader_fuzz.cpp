// The host's WAV reader over a stream in memory. A header that reads places
// whole frames inside the file; the sample reader then hands out exactly
// those bytes, in order, and fails nowhere.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "audio/wav_format.h"
#include "audio/wav_reader.h"
#include "fuzz/fuzz_check.h"

namespace audio = orvane::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  audio::WavInfo info;
  if (!audio::ReadWavHeader(in, &info).empty()) return 0;
  const uint32_t frame = info.format.blockAlign == 0 ? 1u : info.format.blockAlign;
  FUZZ_CHECK(info.dataOffset <= size && info.dataBytes <= size - info.dataOffset);
  FUZZ_CHECK(info.dataBytes % frame == 0);
  // What the header promised is never less than what is handed out, and
  // more only when the file was cut short.
  FUZZ_CHECK(info.dataBytes <= info.dataSizeField);
  FUZZ_CHECK(info.dataClamped || info.dataSizeField - info.dataBytes < frame);
  audio::CheckEncodable(info.format);
  audio::FormatCodeName(info.format.formatCode);

  audio::WavSampleReader reader(in, info);
  uint8_t buffer[4096];
  uint64_t total = 0;
  while (const size_t got = reader.Read(buffer, sizeof buffer)) {
    FUZZ_CHECK(got <= sizeof buffer && got % frame == 0);
    FUZZ_CHECK(std::memcmp(buffer, data + info.dataOffset + total, got) == 0);
    total += got;
  }
  FUZZ_CHECK(!reader.failed());
  if (frame <= sizeof buffer) FUZZ_CHECK(total == info.dataBytes && reader.bytesLeft() == 0);
  return 0;
}
