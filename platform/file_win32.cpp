// HandleFile over a Win32 file handle, with the CreateFileA modes that the
// tag component relies on: read-write sharing read and write, else read-only
// sharing read; Create shares nothing.
#include <cstdint>
#include <string>

#include "platform/file_name.h"
#include "platform/file_position.h"
#include "platform/handle_file.h"
#include "platform/text_convert.h"
#include "platform/win32_types.h"

namespace orvane::platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

HANDLE OpenFile(const std::string& path, DWORD access, DWORD sharing, DWORD disposition) {
  // No security attributes and no template file; a failure gives INVALID_HANDLE_VALUE, which the
  // callers test.
  return CreateFileA(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The current position, or -1.
int64_t Position(HANDLE file) {
  LARGE_INTEGER position{};
  // A move of zero from FILE_CURRENT reports the position without changing it.
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return -1;
  return position.QuadPart;
}

// The file's size, or -1.
int64_t FileSize(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return -1;
  return size.QuadPart;
}

}  // namespace

HandleFile::~HandleFile() { HandleFile::Close(); }

int32_t HandleFile::Open(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  const std::string path = WideToAnsi(name);
  int32_t readOnly = 0;
  // Read-write first, sharing read and write; if that fails, read-only sharing only read, and
  // readOnly records which one opened the file.
  HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    readOnly = 1;
  }
  if (file == INVALID_HANDLE_VALUE) return -1;
  handle_ = reinterpret_cast<intptr_t>(file);
  readOnly_ = readOnly;
  // The name is stored only once a handle is open, so a failed Open keeps the previous name.
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Close() {
  if (handle_ != -1) {
    CloseHandle(AsHandle(handle_));
    handle_ = -1;
  }
  return 0;
}

int32_t HandleFile::Read(void* buffer, int32_t count, int32_t* bytesRead) {
  int32_t total = 0;
  int32_t remaining = count;
  DWORD last = 1;
  bool ok = true;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // ReadFile may return fewer bytes than asked. The loop goes on until count is reached, a read
  // returns 0 bytes (the end of the file, still result 0), or a read fails. For count 100 read as
  // 60 then 40, total is 100; bytes from reads before a failure are still counted.
  while (remaining > 0 && last != 0 && ok) {
    last = 0;
    ok = ReadFile(AsHandle(handle_), bytes + (count - remaining), static_cast<DWORD>(remaining),
                  &last, nullptr) != 0;
    if (ok) {
      remaining -= static_cast<int32_t>(last);
      total += static_cast<int32_t>(last);
    }
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return ok ? 0 : kReadFailed;
}

int32_t HandleFile::Write(const void* buffer, int32_t count, int32_t* bytesWritten) {
  DWORD written = 0;
  bool ok = false;
  // A negative count would become a huge DWORD: write nothing, report short.
  if (count >= 0) {
    ok = WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &written, nullptr) != 0;
  }
  if (bytesWritten != nullptr) *bytesWritten = static_cast<int32_t>(written);
  // Short unless the whole count went in the one call; bytesWritten still gets what did.
  return ok && written == static_cast<DWORD>(count) ? 0 : kWriteShort;
}

int32_t HandleFile::Seek(int32_t distance, int32_t origin) {
  const HANDLE file = AsHandle(handle_);
  const int64_t target = file_position::SeekTarget(
      distance, origin, [file] { return Position(file); }, [file] { return FileSize(file); });
  // A rejected target leaves the position where it was and still answers 0.
  if (target < 0) return 0;
  LARGE_INTEGER move{};
  move.QuadPart = target;
  SetFilePointerEx(file, move, nullptr, FILE_BEGIN);
  return 0;
}

int32_t HandleFile::Create(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  const HANDLE file =
      OpenFile(WideToAnsi(name), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return -1;
  handle_ = reinterpret_cast<intptr_t>(file);
  readOnly_ = 0;
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Delete() {
  Close();
  // The name kept from the last Open or Create; an empty one means none was stored.
  if (name_[0] == 0) return -1;
  return DeleteFileA(WideToAnsi(name_).c_str()) ? 0 : -1;
}

int32_t HandleFile::Truncate() { return SetEndOfFile(AsHandle(handle_)) ? 0 : -1; }

int32_t HandleFile::Tell() {
  const HANDLE file = AsHandle(handle_);
  const int64_t position = Position(file);
  // -1 when either measurement fails or the file has 2 GiB or more.
  return file_position::Tell(position, FileSize(file));
}

int32_t HandleFile::Size() {
  return file_position::Size(FileSize(AsHandle(handle_)));
}

int32_t HandleFile::Name(char16_t* buffer) {
  file_name::CopyOut(buffer, name_);
  return 0;
}

}  // namespace orvane::platform
