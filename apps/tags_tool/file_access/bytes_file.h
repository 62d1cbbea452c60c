// A ByteFile over bytes in memory, so that one tag cut out of a file can be
// loaded on its own, and, made writable, the tags at a file's end rewritten
// in memory before they go into the file in one piece.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/byte_file.h"

namespace orvane::tags_tool {

class BytesFile final : public platform::ByteFile {
 public:
  explicit BytesFile(std::vector<uint8_t> bytes, bool writable = false)
      : bytes_(std::move(bytes)), writable_(writable) {}

  // Reads and seeks as a file's do. Writes and truncation work as a file's
  // when the object is writable; otherwise, as every other change, they fail
  // (-1, or kWriteShort with nothing written). Throws std::bad_alloc.
  int32_t Open(const char16_t*) override { return -1; }
  int32_t Close() override { return 0; }
  int32_t Read(void* buffer, int32_t count, int32_t* bytesRead) override;
  int32_t Write(const void*, int32_t, int32_t* bytesWritten) override;
  int32_t Seek(int32_t distance, int32_t origin) override;
  int32_t Create(const char16_t*) override { return -1; }
  int32_t Delete() override { return -1; }
  int32_t Truncate() override;
  int32_t Tell() override { return position_; }
  int32_t Size() override { return static_cast<int32_t>(bytes_.size()); }
  int32_t Name(char16_t* buffer) override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  bool writable_ = false;
  int32_t position_ = 0;
};

}  // namespace orvane::tags_tool
