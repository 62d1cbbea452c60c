// HandleFile: a ByteFile over an operating-system file handle (a Win32 HANDLE
// or a POSIX descriptor), unbuffered. The portable part is in handle_file.cpp;
// the system calls, reads and writes in win32/file.cpp or posix/file.cpp,
// which CMake picks.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"

namespace orvane::platform {

class HandleFile final : public ByteFile {
 public:
  HandleFile() = default;
  ~HandleFile() override;
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  int32_t Open(const char16_t* name) override;
  int32_t Close() override;
  int32_t Read(void* buffer, int32_t count, int32_t* bytesRead) override;
  int32_t Write(const void* buffer, int32_t count, int32_t* bytesWritten) override;
  int32_t Seek(int32_t distance, int32_t origin) override;
  int32_t Create(const char16_t* name) override;
  int32_t Delete() override;
  int32_t Truncate() override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Name(char16_t* buffer) override;

  // 1 when the last successful Open had to fall back to read-only access.
  int32_t readOnly() const { return readOnly_; }

 private:
  // A HANDLE on Windows, a descriptor on POSIX; -1 while closed.
  intptr_t handle_ = -1;
  char16_t name_[kMaxNameUnits] = {};
  int32_t readOnly_ = 0;
};

}  // namespace orvane::platform
