// The tag tests' in-memory file, with a tally of the bytes that reads move:
// what the tag code asks of the file is part of its cost.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/byte_file.h"
#include "tests/support/memory_file.h"

namespace orvane::bench {

class CountingFile final : public platform::ByteFile {
 public:
  explicit CountingFile(std::vector<uint8_t> bytes) : file(std::move(bytes)) {}

  test_support::MemoryFile file;  // holds the bytes and counts the calls
  int64_t bytesRead = 0;

  int32_t Read(void* buffer, int32_t count, int32_t* got) override {
    const int32_t result = file.Read(buffer, count, got);
    bytesRead += *got;
    return result;
  }
  int32_t Open(const char16_t* name) override { return file.Open(name); }
  int32_t Close() override { return file.Close(); }
  int32_t Write(const void* buffer, int32_t count, int32_t* written) override {
    return file.Write(buffer, count, written);
  }
  int32_t Seek(int32_t distance, int32_t origin) override { return file.Seek(distance, origin); }
  int32_t Create(const char16_t* name) override { return file.Create(name); }
  int32_t Delete() override { return file.Delete(); }
  int32_t Truncate() override { return file.Truncate(); }
  int32_t Tell() override { return file.Tell(); }
  int32_t Size() override { return file.Size(); }
  int32_t Name(char16_t* buffer) override { return file.Name(buffer); }
};

}  // namespace orvane::bench
