// HandleFile: a ByteFile over an operating-system file handle (a Win32 HANDLE
// or a POSIX descriptor), unbuffered. It keeps the position and, once
// measured, the size itself, as only it moves or changes the file: a seek,
// a Tell or a Size asks the system nothing, and on POSIX a read or write is
// one call at the kept position (Close's tagging makes a quarter of the
// system calls it would otherwise). The portable part is in handle_file.cpp;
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
  // The file's size, measured the first time it is needed after an open or a
  // failed truncation; -1 until then.
  int64_t KnownSize();

  // A HANDLE on Windows, a descriptor on POSIX; -1 while closed.
  intptr_t handle_ = -1;
  int64_t position_ = 0;
  int64_t size_ = -1;
  char16_t name_[kMaxNameUnits] = {};
  int32_t readOnly_ = 0;
};

}  // namespace orvane::platform
