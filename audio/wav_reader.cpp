#include "audio/wav_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace orvane::audio {
namespace {

using platform::ReadLE16;
using platform::ReadLE32;

constexpr size_t kFmtBytesUsed = 40;  // the plain header plus the extensible part
constexpr size_t kPlainFmtBytes = 16;

// The KSDATAFORMAT GUID tail shared by every subformat that stands for a
// classic format code (the code sits in the first four bytes).
constexpr uint8_t kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool ReadExact(std::istream& in, uint8_t* buffer, size_t count) {
  in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
  return static_cast<size_t>(in.gcount()) == count;
}

bool SeekTo(std::istream& in, uint64_t pos) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(pos), std::ios::beg);
  return !in.fail();
}

bool IdIs(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

std::string Printable(const uint8_t* id) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
  }
  return text;
}

// Parses a fmt chunk body of size bytes, of which the first min(size, 40)
// are in body. "" or what is wrong.
std::string ParseFmt(const uint8_t* body, uint32_t size, WavFormat* format) {
  format->formatCode = ReadLE16(body + 0);
  format->channels = ReadLE16(body + 2);
  format->sampleRate = ReadLE32(body + 4);
  format->blockAlign = ReadLE16(body + 12);
  format->bitsPerSample = ReadLE16(body + 14);
  format->extensible = false;
  if (format->formatCode != kWaveFormatExtensible) return {};
  if (size < kFmtBytesUsed) {
    return "extensible fmt chunk too short (" + std::to_string(size) + " bytes, 40 needed)";
  }
  format->extensible = true;
  const uint32_t subformat = ReadLE32(body + 24);
  if (subformat <= 0xFFFF && std::memcmp(body + 28, kSubformatTail, sizeof kSubformatTail) == 0) {
    format->formatCode = static_cast<uint16_t>(subformat);
  }  // otherwise it stays 0xFFFE: a subformat with no classic code
  return {};
}

}  // namespace

std::string ReadWavHeader(std::istream& in, WavInfo* info) {
  *info = WavInfo{};
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (in.fail() || end < 0) return "cannot read the file";
  const uint64_t fileSize = static_cast<uint64_t>(end);

  uint8_t riff[12];
  if (!SeekTo(in, 0) || !ReadExact(in, riff, sizeof riff)) {
    return fileSize < sizeof riff ? "not a WAVE file (too short)" : "cannot read the file";
  }
  if (IdIs(riff, "RF64")) return "RF64 (64-bit WAVE) files are not supported";
  if (IdIs(riff, "RIFX")) return "big-endian RIFX files are not supported";
  if (!IdIs(riff, "RIFF")) return "not a WAVE file (no RIFF header)";
  if (!IdIs(riff + 8, "WAVE")) {
    return "not a WAVE file (RIFF form \"" + Printable(riff + 8) + "\")";
  }

  bool haveFmt = false;
  bool haveData = false;
  uint64_t pos = sizeof riff;
  // The RIFF size field is often wrong; the file's own size bounds the walk.
  while (fileSize >= 8 && pos <= fileSize - 8) {
    uint8_t header[8];
    if (!SeekTo(in, pos) || !ReadExact(in, header, sizeof header)) return "cannot read the file";
    const uint32_t size = ReadLE32(header + 4);
    const uint64_t body = pos + 8;
    const uint64_t available = fileSize - body;
    if (IdIs(header, "fmt ") && !haveFmt) {
      if (size < kPlainFmtBytes) {
        return "fmt chunk too short (" + std::to_string(size) + " bytes, 16 needed)";
      }
      if (size > available) return "fmt chunk cut off by the end of the file";
      uint8_t fmt[kFmtBytesUsed] = {};
      if (!ReadExact(in, fmt, std::min<size_t>(size, kFmtBytesUsed))) {
        return "cannot read the file";
      }
      std::string problem = ParseFmt(fmt, size, &info->format);
      if (!problem.empty()) return problem;
      haveFmt = true;
    } else if (IdIs(header, "data") && !haveData) {
      info->dataOffset = body;
      info->dataBytes = size;
      info->dataSizeField = size;
      if (size > available) {
        // A writer that died before fixing the size, or a cut copy.
        info->dataBytes = available;
        info->dataClamped = true;
      }
      haveData = true;
    }
    if (haveFmt && haveData) break;
    const uint64_t padded = static_cast<uint64_t>(size) + (size & 1u);
    if (padded > available) break;
    pos = body + padded;
  }
  if (!haveFmt) return "not a usable WAVE file (no fmt chunk)";
  if (!haveData) return "not a usable WAVE file (no data chunk)";
  if (info->format.blockAlign != 0) {
    info->dataBytes -= info->dataBytes % info->format.blockAlign;
  }
  return {};
}

WavSampleReader::WavSampleReader(std::istream& in, const WavInfo& info)
    : in_(in),
      bytesLeft_(info.dataBytes),
      frameBytes_(info.format.blockAlign == 0 ? 1u : info.format.blockAlign),
      dataOffset_(info.dataOffset) {}

size_t WavSampleReader::Read(uint8_t* buffer, size_t capacity) {
  if (failed_ || bytesLeft_ == 0) return 0;
  if (!positioned_) {
    if (!SeekTo(in_, dataOffset_)) {
      failed_ = true;
      return 0;
    }
    positioned_ = true;
  }
  size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, bytesLeft_));
  want -= want % frameBytes_;
  if (want == 0) return 0;
  in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(want));
  const size_t got = static_cast<size_t>(in_.gcount());
  if (got != want) {
    // The file shrank, or the medium failed: a short MP3 must not pass as whole.
    failed_ = true;
    return 0;
  }
  bytesLeft_ -= got;
  return got;
}

}  // namespace orvane::audio
