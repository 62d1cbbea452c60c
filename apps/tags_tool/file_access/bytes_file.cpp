/*
 * Gives a byte vector a file's behaviour through one shared position. Reads stop at the end.
 * Writes past the end grow the vector with zero bytes, and Truncate cuts it at the position.
 * Writes and Truncate fail unless the object was made writable.
 */
#include "apps/tags_tool/file_access/bytes_file.h"

#include <cstring>

namespace orvane::tags_tool {

int32_t BytesFile::Read(void* buffer, int32_t count, int32_t* bytesRead) {
  *bytesRead = 0;
  const int32_t size = Size();
  // Reading at or past the end reads nothing, and still returns 0.
  if (count <= 0 || position_ >= size) return 0;
  // With size 10, position 8 and count 5, 2 bytes are read.
  const int32_t n = count > size - position_ ? size - position_ : count;
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  *bytesRead = n;
  return 0;
}

int32_t BytesFile::Write(const void* buffer, int32_t count, int32_t* bytesWritten) {
  *bytesWritten = 0;
  // The position plus count must fit in int32, or nothing is written.
  if (!writable_ || count < 0 || position_ > INT32_MAX - count) return platform::kWriteShort;
  const auto end = static_cast<size_t>(position_) + static_cast<size_t>(count);
  // A write after a seek past the end fills the gap with zero bytes.
  if (bytes_.size() < end) bytes_.resize(end, 0);
  if (count > 0) std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  *bytesWritten = count;
  return 0;
}

int32_t BytesFile::Truncate() {
  if (!writable_) return -1;
  // Cuts or grows the bytes to end exactly at the position.
  bytes_.resize(static_cast<size_t>(position_), 0);
  return 0;
}

int32_t BytesFile::Seek(int32_t distance, int32_t origin) {
  const int64_t base = origin == platform::kSeekBegin ? 0
                       : origin == platform::kSeekEnd ? Size()
                                                      : position_;
  const int64_t to = base + distance;
  // Past the end is allowed, as in a file; before the start is not.
  if (to >= 0 && to <= INT32_MAX) position_ = static_cast<int32_t>(to);
  return 0;
}

int32_t BytesFile::Name(char16_t* buffer) {
  // The bytes have no file name, so an empty one is given.
  buffer[0] = u'\0';
  return 0;
}

}  // namespace orvane::tags_tool
