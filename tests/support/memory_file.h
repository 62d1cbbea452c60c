// An in-memory ByteFile for the tests of code that reads and writes tags:
// positions and seeks behave as the real file's do, and any read, write or
// truncation can be made to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_file.h"

namespace orvane::test_support {

class MemoryFile final : public platform::ByteFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> contents) : bytes(std::move(contents)) {}

  std::vector<uint8_t> bytes;
  int64_t position = 0;

  // Failure injection; call numbers count from 1, 0 means never.
  int failReadAt = 0;       // that Read fails (kReadFailed) and delivers nothing
  int shortReadAt = 0;      // that Read delivers one byte fewer than it could
  int failTruncateAt = 0;   // that Truncate fails (-1) and cuts nothing
  bool failWrites = false;  // every Write fails and writes nothing
  int failWriteAt = 0;      // that Write fails and writes nothing
  int shortWriteBy = 0;     // every Write writes this many bytes fewer
  int shortWriteAt = 0;     // with shortWriteBy: only that Write falls short
  bool sizeUnknown = false; // Size and Tell report -1, as for a 2 GiB file

  // Calls seen.
  int reads = 0;
  int writes = 0;
  int truncates = 0;

  int32_t Open(const char16_t*) override { return 0; }
  int32_t Close() override { return 0; }

  int32_t Read(void* buffer, int32_t count, int32_t* bytesRead) override {
    ++reads;
    *bytesRead = 0;
    if (reads == failReadAt) return platform::kReadFailed;
    if (count <= 0) return 0;
    const int64_t size = static_cast<int64_t>(bytes.size());
    int64_t n = std::clamp<int64_t>(size - position, 0, count);
    if (reads == shortReadAt && n > 0) --n;
    if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    *bytesRead = static_cast<int32_t>(n);
    return 0;
  }

  int32_t Write(const void* buffer, int32_t count, int32_t* bytesWritten) override {
    ++writes;
    *bytesWritten = 0;
    if (failWrites || writes == failWriteAt || count < 0) return platform::kWriteShort;
    const int shortBy = shortWriteAt == 0 || writes == shortWriteAt ? shortWriteBy : 0;
    const int32_t n = std::max(0, count - shortBy);
    if (static_cast<int64_t>(bytes.size()) < position + n) {
      bytes.resize(static_cast<size_t>(position + n));
    }
    if (n > 0) std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(n));
    position += n;
    *bytesWritten = n;
    return n == count ? 0 : platform::kWriteShort;
  }

  // Like SetFilePointer: a move to before the start is not made; a move
  // beyond the end is.
  int32_t Seek(int32_t distance, int32_t origin) override {
    int64_t base = 0;
    if (origin == platform::kSeekCurrent) base = position;
    if (origin == platform::kSeekEnd) {
      if (sizeUnknown) return 0;  // as the real file: no move from an end it cannot express
      base = static_cast<int64_t>(bytes.size());
    }
    const int64_t target = base + distance;
    if (target >= 0 && target <= INT32_MAX) position = target;
    return 0;
  }

  int32_t Create(const char16_t*) override {
    bytes.clear();
    position = 0;
    return 0;
  }
  int32_t Delete() override { return -1; }

  // Like SetEndOfFile: the file ends at the position, which may lengthen it.
  int32_t Truncate() override {
    ++truncates;
    if (truncates == failTruncateAt) return -1;
    bytes.resize(static_cast<size_t>(position));
    return 0;
  }

  int32_t Tell() override { return sizeUnknown ? -1 : static_cast<int32_t>(position); }
  int32_t Size() override { return sizeUnknown ? -1 : static_cast<int32_t>(bytes.size()); }
  int32_t Name(char16_t* buffer) override {
    buffer[0] = 0;
    return 0;
  }
};

}  // namespace orvane::test_support
