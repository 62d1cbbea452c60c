#include "lame_enc/info_frame_file.h"

#include <cstdio>
#include <memory>

#include "lame_enc/result_codes.h"

namespace orvane::lame_enc {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr long kId3v2HeaderSize = 10;

// The length of an ID3v2 tag at the start of header (10 bytes), or 0 when
// there is none. Its size is 28 bits in four 7-bit bytes; a footer adds ten.
long Id3v2Length(const uint8_t* header) {
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  long size = 0;
  for (int i = 6; i < 10; ++i) {
    if (header[i] & 0x80) return 0;
    size = (size << 7) | header[i];
  }
  const bool hasFooter = (header[5] & 0x10) != 0;
  return kId3v2HeaderSize + size + (hasFooter ? kId3v2HeaderSize : 0);
}

bool IsFrameSync(const uint8_t* bytes) { return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0; }

bool ReadAt(std::FILE* file, long offset, uint8_t* bytes, size_t count) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(bytes, 1, count, file) == count;
}

}  // namespace

uint32_t WriteInfoFrame(const char* fileName, std::span<const uint8_t> frame) {
  if (fileName == nullptr) return kResultInvalidParameters;
  FilePtr file(std::fopen(fileName, "r+b"));
  if (!file) return kResultFileFailed;

  uint8_t head[kId3v2HeaderSize] = {};
  if (!ReadAt(file.get(), 0, head, sizeof head)) return kResultFileFailed;
  const long start = Id3v2Length(head);

  // The frame to replace must be there in full: a header at start and at
  // least the frame's length of bytes behind it.
  uint8_t sync[2] = {};
  if (!ReadAt(file.get(), start, sync, sizeof sync) || !IsFrameSync(sync)) return kResultFileFailed;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return kResultFileFailed;
  const long end = std::ftell(file.get());
  if (end < start || static_cast<unsigned long>(end - start) < frame.size()) return kResultFileFailed;

  if (std::fseek(file.get(), start, SEEK_SET) != 0 ||
      std::fwrite(frame.data(), 1, frame.size(), file.get()) != frame.size()) {
    return kResultFileFailed;
  }
  // Closing flushes the write; only then is it known to have landed.
  return std::fclose(file.release()) == 0 ? kResultOk : kResultFileFailed;
}

}  // namespace orvane::lame_enc
