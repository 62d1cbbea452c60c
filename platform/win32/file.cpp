// HandleFile over a Win32 file handle: the system calls of file_calls.h, with
// the CreateFileA modes that the tag component relies on (read-write sharing
// read and write, else read-only sharing read; Create shares nothing; the
// full-name calls share deleting as well), the reads, writes and truncation,
// and the editors' advisory lock.
#include <cstdint>
#include <string>

#include "platform/file_calls.h"
#include "platform/handle_file.h"
#include <windows.h>

namespace orvane::platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

intptr_t OpenFile(const std::string& path, DWORD access, DWORD sharing, DWORD disposition) {
  return reinterpret_cast<intptr_t>(CreateFileA(path.c_str(), access, sharing, nullptr,
                                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The system's wide calls take UTF-16 as wchar_t, 16 bits on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

const wchar_t* Wide(const char16_t* name) { return reinterpret_cast<const wchar_t*>(name); }

intptr_t OpenFile(const char16_t* name, DWORD access, DWORD sharing, DWORD disposition) {
  return reinterpret_cast<intptr_t>(CreateFileW(Wide(name), access, sharing, nullptr,
                                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Read-write sharing read and write, else read-only sharing read; both
// with more sharing when asked.
template <typename Path>
intptr_t OpenReadWriteElseRead(const Path& path, int32_t* readOnly, int64_t* size,
                               DWORD moreSharing) {
  *readOnly = 0;
  *size = -1;  // measured when first asked
  intptr_t file = OpenFile(path, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | moreSharing, OPEN_EXISTING);
  if (file == file_calls::kNoHandle) {
    file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | moreSharing, OPEN_EXISTING);
    *readOnly = 1;
  }
  return file;
}

// Windows' byte-range locks are mandatory: a lock on the file's bytes would
// fail every other program's reads of them. The lock is on one byte far
// beyond any data instead, which no read or write touches and which binds
// only programs that lock it too, as flock does on POSIX.
OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFEu;
  place.OffsetHigh = 0x7FFFFFFFu;
  return place;
}

}  // namespace

namespace file_calls {

// INVALID_HANDLE_VALUE is kNoHandle.
intptr_t OpenExisting(const std::string& path, int32_t* readOnly, int64_t* size) {
  return OpenReadWriteElseRead(path, readOnly, size, 0);
}

// The programs' files share deleting too: an edit that rewrites a file
// renames its new copy over the name while the old one is still open.
intptr_t OpenExistingFull(const char16_t* name, int32_t* readOnly, int64_t* size) {
  return OpenReadWriteElseRead(name, readOnly, size, FILE_SHARE_DELETE);
}

intptr_t CreateEmpty(const std::string& path) {
  return OpenFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
}

intptr_t CreateEmptyFull(const char16_t* name) {
  return OpenFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_ALWAYS);
}

// CREATE_NEW fails where anything has the name. Windows has no file modes:
// the new file's access is what its folder passes on.
intptr_t CreateNew(const std::string& path) {
  return OpenFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
}

intptr_t CreateNewFull(const char16_t* name) {
  return OpenFile(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
}

void Release(intptr_t handle) { CloseHandle(AsHandle(handle)); }

bool Flush(intptr_t handle) { return FlushFileBuffers(AsHandle(handle)) != 0; }

bool FlushFolderOf(const std::string&) { return true; }

bool FlushFolderOfFull(const char16_t*) { return true; }

int64_t Size(intptr_t handle) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(handle), &size)) return -1;
  return size.QuadPart;
}

bool Remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RemoveFull(const char16_t* name) { return DeleteFileW(Wide(name)) != 0; }

FileLockResult TryLock(intptr_t handle, FileLockMode mode) {
  OVERLAPPED place = LockPlace();
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                      (mode == FileLockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(AsHandle(handle), flags, 0, 1, 0, &place)) return FileLockResult::kLocked;
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? FileLockResult::kBusy
                                                                     : FileLockResult::kFailed;
}

void Unlock(intptr_t handle) {
  OVERLAPPED place = LockPlace();
  UnlockFileEx(AsHandle(handle), 0, 1, 0, &place);
}

bool CopyPermissions(intptr_t, intptr_t) { return true; }


bool IdentityOf(intptr_t handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(AsHandle(handle), &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Opened for no access, sharing everything: asking a name its identity
// stops no other program's work on the file.
template <typename Path>
bool IdentityOfPath(const Path& path, FileIdentity* identity) {
  const intptr_t file = OpenFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING);
  if (file == kNoHandle) return false;
  const bool known = IdentityOf(file, identity);
  CloseHandle(AsHandle(file));
  return known;
}

bool IdentityOfName(const std::string& path, FileIdentity* identity) {
  return IdentityOfPath(path, identity);
}

bool IdentityOfNameFull(const char16_t* name, FileIdentity* identity) {
  return IdentityOfPath(name, identity);
}

}  // namespace file_calls

namespace {

// Puts the handle's own pointer where HandleFile keeps its position, for the
// call that follows.
bool MoveTo(intptr_t handle, int64_t position) {
  LARGE_INTEGER move{};
  move.QuadPart = position;
  return SetFilePointerEx(AsHandle(handle), move, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

int32_t HandleFile::ReadAt(int64_t position, void* buffer, int32_t count, int32_t* got) {
  int32_t total = 0;
  int32_t remaining = count;
  DWORD last = 1;
  bool ok = MoveTo(handle_, position);
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (remaining > 0 && last != 0 && ok) {
    last = 0;
    ok = ReadFile(AsHandle(handle_), bytes + (count - remaining), static_cast<DWORD>(remaining),
                  &last, nullptr) != 0;
    if (ok) {
      remaining -= static_cast<int32_t>(last);
      total += static_cast<int32_t>(last);
    }
  }
  *got = total;
  return ok ? 0 : kReadFailed;
}

int32_t HandleFile::WriteAt(int64_t position, const void* buffer, int32_t count,
                            int32_t* written) {
  DWORD put = 0;
  bool ok = false;
  // A negative count would become a huge DWORD: write nothing, report short.
  if (count >= 0 && MoveTo(handle_, position)) {
    ok = WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &put, nullptr) != 0;
  }
  *written = static_cast<int32_t>(put);
  return ok && put == static_cast<DWORD>(count) ? 0 : kWriteShort;
}

bool HandleFile::EndAt(int64_t position) {
  return MoveTo(handle_, position) && SetEndOfFile(AsHandle(handle_));
}

}  // namespace orvane::platform
