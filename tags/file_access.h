// Private to file_tags*.cpp: the ways the tag operations touch the file
// besides cutting and appending.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"

namespace orvane::tags {

// Seeks back to where the file stood when the scope began, on every way out.
class PositionKeeper {
 public:
  explicit PositionKeeper(platform::ByteFile* file) : file_(file), position_(file->Tell()) {}
  ~PositionKeeper() { file_->Seek(position_, platform::kSeekBegin); }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  platform::ByteFile* file_;
  int32_t position_;
};

// Reads count bytes from position on; true only when the read succeeded and
// delivered all of them.
inline bool ReadAt(platform::ByteFile* file, int32_t position, uint8_t* buffer, int32_t count) {
  if (position < 0) return false;
  file->Seek(position, platform::kSeekBegin);
  int32_t got = 0;
  return file->Read(buffer, count, &got) == 0 && got == count;
}

// Reads count bytes from distance bytes before the end; true only when the
// read succeeded and delivered all of them.
inline bool ReadFromEnd(platform::ByteFile* file, int32_t distance, uint8_t* buffer,
                        int32_t count) {
  file->Seek(-distance, platform::kSeekEnd);
  int32_t got = 0;
  return file->Read(buffer, count, &got) == 0 && got == count;
}

}  // namespace orvane::tags
