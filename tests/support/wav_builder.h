// Small builders for RIFF/WAVE bytes in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace orvane::test_support {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }
inline void Append(Bytes* out, const Bytes& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }
inline void AppendLE16(Bytes* out, uint16_t v) {
  uint8_t b[2];
  platform::WriteLE16(b, v);
  out->insert(out->end(), b, b + 2);
}
inline void AppendLE32(Bytes* out, uint32_t v) {
  uint8_t b[4];
  platform::WriteLE32(b, v);
  out->insert(out->end(), b, b + 4);
}

// A chunk: id, the given size field (the body's size unless overridden), the
// body and, for an odd body, the pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& body, int64_t sizeField = -1, bool pad = true) {
  Bytes out;
  Append(&out, id);
  AppendLE32(&out, sizeField < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(sizeField));
  Append(&out, body);
  if (pad && body.size() % 2 == 1) out.push_back(0);
  return out;
}

// A plain 16-byte fmt body.
inline Bytes FmtBody(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits,
                     int blockAlign = -1) {
  const uint16_t align = blockAlign < 0 ? static_cast<uint16_t>(channels * ((bits + 7) / 8))
                                        : static_cast<uint16_t>(blockAlign);
  Bytes out;
  AppendLE16(&out, code);
  AppendLE16(&out, channels);
  AppendLE32(&out, rate);
  AppendLE32(&out, rate * align);
  AppendLE16(&out, align);
  AppendLE16(&out, bits);
  return out;
}

// A 40-byte WAVE_FORMAT_EXTENSIBLE body whose subformat GUID carries code
// (or another GUID tail when standardTail is false).
inline Bytes ExtensibleFmtBody(uint16_t subformat, uint16_t channels, uint32_t rate,
                               uint16_t bits, bool standardTail = true) {
  Bytes out = FmtBody(0xFFFE, channels, rate, bits);
  AppendLE16(&out, 22);    // cbSize
  AppendLE16(&out, bits);  // valid bits
  AppendLE32(&out, channels == 1 ? 0x4u : 0x3u);
  AppendLE32(&out, subformat);
  const Bytes tail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  Bytes other = tail;
  other[11] = 0x72;
  Append(&out, standardTail ? tail : other);
  return out;
}

// Interleaved 16-bit samples 0, 1, 2, ... for frames x channels.
inline Bytes Samples(size_t frames, uint16_t channels) {
  Bytes out;
  for (size_t i = 0; i < frames * channels; ++i) AppendLE16(&out, static_cast<uint16_t>(i));
  return out;
}

// "RIFF" size "WAVE" followed by the chunks.
inline Bytes Riff(const std::vector<Bytes>& chunks, const std::string& form = "WAVE") {
  Bytes body;
  Append(&body, form);
  for (const Bytes& c : chunks) Append(&body, c);
  Bytes out;
  Append(&out, "RIFF");
  AppendLE32(&out, static_cast<uint32_t>(body.size()));
  Append(&out, body);
  return out;
}

// A whole 16-bit PCM file.
inline Bytes PcmWav(size_t frames, uint16_t channels, uint32_t rate = 44100) {
  return Riff({Chunk("fmt ", FmtBody(1, channels, rate, 16)), Chunk("data", Samples(frames, channels))});
}

}  // namespace orvane::test_support
