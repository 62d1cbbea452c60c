/*
 * Finds the rate an MP3 was actually encoded at by sliding FrameHeaderSampleRate over the first 64
 * KiB past any leading ID3v2 tag until one position decodes as a frame header. Mp3AudioBytes
 * instead measures the file's audio span: from the end of a leading ID3v2 tag to where
 * FindFileTail says the audio ends.
 */
#include "apps/encode/convert/mp3_header.h"

#include <fstream>
#include <vector>

#include "id3v2/id3v2_header.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tags/file_tail.h"

namespace orvane::encode {
namespace {

// How far into the file the first frame is looked for.
constexpr size_t kSearchBytes = 64 * 1024;

}  // namespace

uint32_t FrameHeaderSampleRate(const uint8_t* header) {
  if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return 0;
  const unsigned version = (header[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const unsigned layer = (header[1] >> 1) & 3;    // 0: reserved
  const unsigned rateIndex = (header[2] >> 2) & 3;
  if (version == 1 || layer == 0 || rateIndex == 3) return 0;
  static constexpr uint32_t kMpeg1[3] = {44100, 48000, 32000};
  const uint32_t rate = kMpeg1[rateIndex];
  // The table holds MPEG-1 rates, so MPEG-2 halves and MPEG-2.5 quarters them: rate index 0 gives
  // 44100, 22050 or 11025 Hz.
  return version == 3 ? rate : version == 2 ? rate / 2 : rate / 4;
}

uint32_t Mp3FileSampleRate(const std::string& utf8Path) {
  std::ifstream in(platform::FromUtf8(utf8Path), std::ios::binary);
  std::vector<uint8_t> bytes(kSearchBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short or unopened file leaves fewer or no bytes, so the scan below simply finds nothing and
  // returns 0.
  bytes.resize(static_cast<size_t>(in.gcount()));
  size_t start = 0;
  // The frames start behind an ID3v2 tag.
  if (id3v2::Id3v2Header tag; bytes.size() >= static_cast<size_t>(id3v2::kId3v2HeaderBytes) &&
                              id3v2::ParseId3v2Header(bytes.data(), &tag)) {
    start = static_cast<size_t>(tag.tagBytes);
  }
  // The size test keeps each four-byte header read inside the buffer; a tag larger than the buffer
  // skips the scan entirely.
  for (size_t at = start; at < bytes.size() && bytes.size() - at >= 4; ++at) {
    if (const uint32_t rate = FrameHeaderSampleRate(bytes.data() + at); rate != 0) return rate;
  }
  return 0;
}

uint64_t Mp3AudioBytes(const std::string& utf8Path) {
  platform::HandleFile file(platform::NameCalls::kFull);
  const std::u16string wide = platform::Utf8NameToWide(utf8Path);
  if (file.Open(wide.c_str()) != 0) return 0;
  const int32_t size = file.Size();
  if (size <= 0) return 0;
  const tags::FileTail tail = tags::FindFileTail(&file, size);
  uint8_t header[id3v2::kId3v2HeaderBytes];
  int32_t got = 0;
  int32_t start = 0;
  id3v2::Id3v2Header parsed;
  file.Seek(0, platform::kSeekBegin);
  if (file.Read(header, sizeof header, &got) == 0 && got == static_cast<int32_t>(sizeof header) &&
      id3v2::ParseId3v2Header(header, &parsed) && parsed.tagBytes <= tail.audioEnd) {
    start = parsed.tagBytes;
  }
  return static_cast<uint64_t>(tail.audioEnd - start);
}

}  // namespace orvane::encode
