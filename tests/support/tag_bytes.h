// Small builders for the byte fixtures of the tests that handle tags: footers,
// items, whole APE tags and ID3v1 blocks, assembled byte by byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane::test_support {

using Bytes = std::vector<uint8_t>;

// Output buffers are prefilled with each of these in turn, to catch writes
// past what a call reports.
inline constexpr uint8_t kFills[] = {0x00, 0xFF};

inline void PutLE32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 32-byte APE footer (or header, with bit 29 in flags).
inline Bytes Footer(int32_t tagSize, int32_t itemCount, uint32_t flags = 0x40000000,
                    int32_t version = 2000, const char* magic = "APETAGEX") {
  Bytes out(magic, magic + 8);
  PutLE32(out, static_cast<uint32_t>(version));
  PutLE32(out, static_cast<uint32_t>(tagSize));
  PutLE32(out, static_cast<uint32_t>(itemCount));
  PutLE32(out, flags);
  out.resize(32, 0);
  return out;
}

// One APE item; name bytes go in as given.
inline Bytes Item(const std::string& name, const std::string& value, uint32_t flags = 0) {
  Bytes out;
  PutLE32(out, static_cast<uint32_t>(value.size()));
  PutLE32(out, flags);
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// Items followed by a footer that counts them; with withHeader a header
// record stands in front and the footer's bit 31 says so.
inline Bytes ApeTag(std::initializer_list<Bytes> items, bool withHeader = false,
                    int32_t version = 2000) {
  Bytes body;
  int32_t count = 0;
  for (const Bytes& item : items) {
    body.insert(body.end(), item.begin(), item.end());
    ++count;
  }
  const auto tagSize = static_cast<int32_t>(body.size() + 32);
  const uint32_t flags = withHeader ? 0xC0000000u : 0x40000000u;
  Bytes out;
  if (withHeader) out = Footer(tagSize, count, flags | 0x20000000u, version);
  out.insert(out.end(), body.begin(), body.end());
  const Bytes footer = Footer(tagSize, count, flags, version);
  out.insert(out.end(), footer.begin(), footer.end());
  return out;
}

struct Id3v1Fields {
  std::string title = {};
  std::string artist = {};
  std::string album = {};
  std::string year = {};
  std::string comment = {};
  uint8_t zeroByte = 0;
  uint8_t track = 0;
  uint8_t genre = 255;
  char pad = 0;  // what fills the text fields after the text
};

// A 128-byte ID3v1 block; texts are cut at their field's width.
inline Bytes Id3v1(const Id3v1Fields& f) {
  Bytes out(128, 0);
  std::memcpy(out.data(), "TAG", 3);
  auto field = [&](size_t at, size_t width, const std::string& s) {
    for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(i < s.size() ? s[i] : f.pad);
  };
  field(3, 30, f.title);
  field(33, 30, f.artist);
  field(63, 30, f.album);
  field(93, 4, f.year);
  field(97, 28, f.comment);
  out[125] = f.zeroByte;
  out[126] = f.track;
  out[127] = f.genre;
  return out;
}

// A Lyrics3 v2.00 block: "LYRICSBEGIN", the fields as given, the six-digit
// size of both, "LYRICS200". size overrides the digits when not empty.
inline Bytes Lyrics3(const std::string& fields, const std::string& size = {}) {
  const std::string body = "LYRICSBEGIN" + fields;
  char digits[16] = {};
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(body.size()));
  return Text(body + (size.empty() ? std::string(digits) : size) + "LYRICS200");
}

// Stand-in audio: bytes that no tag check recognises.
inline Bytes Audio(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(0x11 + (i * 7) % 200);
  return out;
}

}  // namespace orvane::test_support

namespace orvane::test_support {

// Stand-in MPEG audio: n bytes of silent 36-byte frames (MPEG-2 Layer III,
// 8 kbps, 16 kHz, mono), the last one cut short when n is no multiple of
// 36. orvane-tags edits a file only when it finds such frames.
inline Bytes MpegAudio(size_t n) {
  constexpr size_t kFrameBytes = 36;
  constexpr uint8_t kHeader[4] = {0xFF, 0xF3, 0x18, 0xC0};
  Bytes out(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (i % kFrameBytes < sizeof kHeader) out[i] = kHeader[i % kFrameBytes];
  }
  return out;
}

}  // namespace orvane::test_support
