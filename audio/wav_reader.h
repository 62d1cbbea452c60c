// Reading RIFF/WAVE files: the header by walking the chunks, then the sample
// data in pieces, so that a long file is never held in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "audio/wav_format.h"

namespace orvane::audio {

struct WavInfo {
  WavFormat format;
  uint64_t dataOffset = 0;   // where the first sample starts
  uint64_t dataBytes = 0;    // whole frames only, never past the file's end
  bool dataClamped = false;  // the data chunk claimed more than the file holds
  uint32_t dataSizeField = 0;  // the data chunk's size as its header gives it
};

// Walks the chunks of a RIFF/WAVE stream to "fmt " and "data" (in either
// order, skipping others with their pad byte). Returns "" and fills *info, or
// one sentence saying what is wrong: not RIFF/WAVE, no "fmt " or "data"
// chunk, a fmt chunk that is short or cut off, a failed read. Whether the
// format can be encoded is CheckEncodable's matter.
std::string ReadWavHeader(std::istream& in, WavInfo* info);

// Hands out the sample data of a parsed file in whole frames.
class WavSampleReader {
 public:
  // in must stay alive and untouched by others while the reader is used.
  WavSampleReader(std::istream& in, const WavInfo& info);

  // Copies up to capacity bytes, rounded down to whole frames (at least one
  // frame of room is needed). Returns the byte count; 0 at the end of the
  // data, or when a read fails (then failed() is true).
  size_t Read(uint8_t* buffer, size_t capacity);

  bool failed() const { return failed_; }
  uint64_t bytesLeft() const { return bytesLeft_; }

 private:
  std::istream& in_;
  uint64_t bytesLeft_;
  uint32_t frameBytes_;
  bool positioned_ = false;
  uint64_t dataOffset_;
  bool failed_ = false;
};

}  // namespace orvane::audio
