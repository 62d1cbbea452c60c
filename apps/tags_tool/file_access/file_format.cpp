#include "apps/tags_tool/file_access/file_format.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tags/file_tail.h"
#include "id3v2/id3v2_header.h"

namespace orvane::tags_tool {
namespace {

// How far past the leading tags the first frame may start: encoders and
// taggers leave padding or a little junk there, which decoders skip too.
constexpr int32_t kSearchBytes = 64 * 1024;
// Frames in a row that make a stream: one header can be chance, three
// consistent ones in a row are not.
constexpr int kFramesInARow = 3;
constexpr int32_t kHeaderBytes = 4;

struct Frame {
  int version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int layer = 0;
  int sampleRate = 0;
  int32_t bytes = 0;
};

// kbps by [MPEG-1 ? 0 : 1][layer - 1][index]; 0 is free format, which gives
// no length to check.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr int kRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

std::optional<Frame> ParseFrame(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (h[1] >> 3) & 3;
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3) {
    return std::nullopt;
  }
  Frame f;
  f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  f.layer = 4 - layerBits;
  f.sampleRate = kRates[rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
  const int kbps = kBitrates[f.version == 1 ? 0 : 1][f.layer - 1][bitrateIndex];
  const int padding = (h[2] >> 1) & 1;
  if (f.layer == 1) {
    f.bytes = (12 * kbps * 1000 / f.sampleRate + padding) * 4;
  } else {
    const int perFrame = f.layer == 3 && f.version != 1 ? 72 : 144;
    f.bytes = perFrame * kbps * 1000 / f.sampleRate + padding;
  }
  return f;
}

bool SameStream(const Frame& a, const Frame& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// True when a run of frames starts at at: kFramesInARow in a row, or fewer
// that run to the end, the last one possibly cut short there.
bool FramesStartAt(const std::vector<uint8_t>& bytes, size_t at, bool reachesAudioEnd) {
  const size_t end = bytes.size();
  std::optional<Frame> first;
  size_t pos = at;
  for (int count = 0; count < kFramesInARow; ++count) {
    if (pos == end) return count > 0 && reachesAudioEnd;
    if (pos > end - kHeaderBytes) return false;
    const std::optional<Frame> frame = ParseFrame(bytes.data() + pos);
    if (!frame || (first && !SameStream(*first, *frame))) return false;
    if (!first) first = frame;
    const auto length = static_cast<size_t>(frame->bytes);
    if (length > end - pos) return count > 0 && reachesAudioEnd;
    pos += length;
  }
  return true;
}

bool Mark(const std::vector<uint8_t>& bytes, size_t at, const char* mark) {
  const size_t n = std::strlen(mark);
  return at <= bytes.size() && n <= bytes.size() - at && std::memcmp(bytes.data() + at, mark, n) == 0;
}

std::optional<FileFormat> KnownMark(const std::vector<uint8_t>& b) {
  if (Mark(b, 0, "fLaC")) return FileFormat::kFlac;
  if ((Mark(b, 0, "RIFF") || Mark(b, 0, "RF64")) && Mark(b, 8, "WAVE")) return FileFormat::kWave;
  if (Mark(b, 0, "FORM") && (Mark(b, 8, "AIFF") || Mark(b, 8, "AIFC"))) return FileFormat::kAiff;
  if (Mark(b, 0, "OggS")) return FileFormat::kOgg;
  if (Mark(b, 4, "ftyp")) return FileFormat::kMp4;
  if (Mark(b, 0, "MAC ")) return FileFormat::kMonkeys;
  if (Mark(b, 0, "wvpk")) return FileFormat::kWavPack;
  if (Mark(b, 0, "MPCK") || Mark(b, 0, "MP+")) return FileFormat::kMusepack;
  return std::nullopt;
}

}  // namespace

FileFormat FindFileFormat(platform::ByteFile& file) {
  const int32_t size = file.Size();
  if (size < 0) return FileFormat::kOther;
  // Past every ID3v2 tag at the start (some taggers leave two).
  int32_t start = 0;
  for (;;) {
    uint8_t header[id3v2::kId3v2HeaderBytes];
    int32_t got = 0;
    file.Seek(start, platform::kSeekBegin);
    id3v2::Id3v2Header parsed;
    if (file.Read(header, sizeof header, &got) != 0 || got != static_cast<int32_t>(sizeof header) ||
        !id3v2::ParseId3v2Header(header, &parsed) || parsed.tagBytes > size - start) {
      break;
    }
    start += parsed.tagBytes;
  }
  const int32_t audioEnd = std::max(start, tags::FindFileTail(&file, size).audioEnd);
  // The frames' first bytes, and one frame's worth beyond the search, so that
  // a run starting late in it can be checked whole.
  const int32_t window = std::min(audioEnd - start, kSearchBytes + 8 * 1024);
  std::vector<uint8_t> bytes(static_cast<size_t>(window));
  int32_t got = 0;
  file.Seek(start, platform::kSeekBegin);
  if (window > 0 && (file.Read(bytes.data(), window, &got) != 0 || got != window)) {
    return FileFormat::kOther;
  }
  if (const std::optional<FileFormat> known = KnownMark(bytes)) return *known;
  const size_t firstByte = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }) -
                           bytes.begin();
  if (firstByte == bytes.size()) return FileFormat::kEmpty;
  const bool reachesAudioEnd = window == audioEnd - start;
  const size_t last = std::min(bytes.size(), firstByte + static_cast<size_t>(kSearchBytes));
  for (size_t at = firstByte; at < last; ++at) {
    if (bytes[at] == 0xFF && FramesStartAt(bytes, at, reachesAudioEnd)) return FileFormat::kMpegAudio;
  }
  return FileFormat::kOther;
}

std::optional<id3v2::Id3v2Header> Id3v2AtStart(platform::ByteFile* file) {
  uint8_t bytes[id3v2::kId3v2HeaderBytes];
  int32_t got = 0;
  file->Seek(0, platform::kSeekBegin);
  id3v2::Id3v2Header header;
  if (file->Read(bytes, sizeof bytes, &got) != 0 || got != static_cast<int32_t>(sizeof bytes) ||
      !id3v2::ParseId3v2Header(bytes, &header)) {
    return std::nullopt;
  }
  return header;
}

std::string FormatText(FileFormat format) {
  switch (format) {
    case FileFormat::kMpegAudio: return "an MPEG audio (MP3) file";
    case FileFormat::kEmpty: return "a file without audio";
    case FileFormat::kFlac: return "a FLAC file";
    case FileFormat::kWave: return "a WAV file";
    case FileFormat::kAiff: return "an AIFF file";
    case FileFormat::kOgg: return "an Ogg file";
    case FileFormat::kMp4: return "an MP4 file";
    case FileFormat::kMonkeys: return "a Monkey's Audio file";
    case FileFormat::kWavPack: return "a WavPack file";
    case FileFormat::kMusepack: return "a Musepack file";
    case FileFormat::kOther: break;
  }
  return "not an MP3 file (no MPEG audio frames found)";
}

std::string NotMpegRefusal(FileFormat format, const std::string& path) {
  if (format == FileFormat::kMpegAudio) return {};
  return "refused '" + path + "': it is " + FormatText(format) +
         ", and orvane-tags edits MP3 files only (a tag added to another format can break it); "
         "nothing was changed";
}

}  // namespace orvane::tags_tool
