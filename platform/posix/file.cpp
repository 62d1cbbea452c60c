// HandleFile over a POSIX file descriptor: the system calls of file_calls.h,
// the reads, writes and truncation, and the editors' advisory lock.
//
// How the Windows modes map here:
// - Open: read-write (O_RDWR), falling back to read-only (O_RDONLY) when the
//   file cannot be written; Create: O_RDWR | O_CREAT | O_TRUNC with mode 0666
//   (the umask trims it), the POSIX form of CREATE_ALWAYS; CreateNew:
//   O_CREAT | O_EXCL with mode 0600, the form of CREATE_NEW. Descriptors are
//   close-on-exec, as Win32 handles are not inherited by default.
// - Sharing: not mapped. POSIX has no mandatory share modes; any process may
//   open a file that we hold, and we do not fake the Windows behaviour. The
//   programs that edit tags take turns through HandleFile::Lock, which is
//   flock: it binds the descriptor's open file, so two opens in one process
//   exclude each other as two handles do on Windows, and closing another
//   descriptor of the same file does not drop it (as it would an fcntl lock).
// - A directory opens on POSIX read-only; CreateFileA refuses it, and so do we.
// - Seeks move the position that HandleFile keeps; reads and writes are
//   pread and pwrite at it, so the descriptor's own offset is never used.
//   The target of a seek is computed first, so that a move to before the
//   start or beyond what 32-bit positions express fails without moving.
// - Delete is unlink: it removes a file with no write permission too, where
//   Windows refuses a file with the read-only attribute.
// - Names are converted with WideToAnsiName: the locale's character set, UTF-8
//   under the plain C locale, and the bytes of a name that is not in it kept
//   as they are.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_calls.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"

namespace orvane::platform {
namespace {

constexpr int kFlagsReadWrite = O_RDWR | O_CLOEXEC;
constexpr int kFlagsReadOnly = O_RDONLY | O_CLOEXEC;
constexpr int kFlagsCreate = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
// O_EXCL also refuses a link at the name, dangling or not.
constexpr int kFlagsCreateNew = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kCreateNewMode = 0600;

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// Opens path with flags (and mode, for a file it creates); refuses
// directories, which CreateFileA refuses too. *size gets the file's size.
int OpenFile(const std::string& path, int flags, int64_t* size, mode_t mode = kCreateMode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  *size = static_cast<int64_t>(info.st_size);
  return fd;
}

}  // namespace

namespace file_calls {

intptr_t OpenExisting(const std::string& path, int32_t* readOnly, int64_t* size) {
  *readOnly = 0;
  *size = -1;
  int fd = OpenFile(path, kFlagsReadWrite, size);
  if (fd < 0) {
    fd = OpenFile(path, kFlagsReadOnly, size);
    *readOnly = 1;
  }
  return fd < 0 ? kNoHandle : fd;
}

intptr_t CreateEmpty(const std::string& path) {
  int64_t size = 0;
  const int fd = OpenFile(path, kFlagsCreate, &size);
  return fd < 0 ? kNoHandle : fd;
}

intptr_t CreateNew(const std::string& path) {
  int64_t size = 0;
  const int fd = OpenFile(path, kFlagsCreateNew, &size, kCreateNewMode);
  return fd < 0 ? kNoHandle : fd;
}

// Not retried on EINTR: on Linux the descriptor is gone either way.
void Release(intptr_t handle) { ::close(Descriptor(handle)); }

int64_t Size(intptr_t handle) {
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// A POSIX name is its bytes: the UTF-8 text the program's names are, with
// the bytes that it escaped given back as they were.
intptr_t OpenExistingFull(const char16_t* name, int32_t* readOnly, int64_t* size) {
  return OpenExisting(WideNameToUtf8(name), readOnly, size);
}

intptr_t CreateEmptyFull(const char16_t* name) { return CreateEmpty(WideNameToUtf8(name)); }

bool RemoveFull(const char16_t* name) { return Remove(WideNameToUtf8(name)); }

intptr_t CreateNewFull(const char16_t* name) { return CreateNew(WideNameToUtf8(name)); }

bool Flush(intptr_t handle) {
  int rc;
  do {
    rc = ::fsync(Descriptor(handle));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool FlushFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems take no fsync of a folder (EINVAL): their entries
  // are where they will be.
  const bool flushed = rc == 0 || errno == EINVAL;
  ::close(fd);
  return flushed;
}

bool FlushFolderOfFull(const char16_t* name) { return FlushFolderOf(WideNameToUtf8(name)); }

FileLockResult TryLock(intptr_t handle, FileLockMode mode) {
  const int operation = (mode == FileLockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(Descriptor(handle), operation);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return FileLockResult::kLocked;
  return errno == EWOULDBLOCK ? FileLockResult::kBusy : FileLockResult::kFailed;
}

void Unlock(intptr_t handle) { ::flock(Descriptor(handle), LOCK_UN); }

bool CopyPermissions(intptr_t from, intptr_t to) {
  struct stat info {};
  if (fstat(Descriptor(from), &info) != 0) return false;
  // Only the super-user may give a file away; others keep their own.
  if (::geteuid() == 0 && ::fchown(Descriptor(to), info.st_uid, info.st_gid) != 0) return false;
  return ::fchmod(Descriptor(to), info.st_mode & 07777) == 0;
}

namespace {

FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

bool IdentityOf(intptr_t handle, FileIdentity* identity) {
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0) return false;
  *identity = IdentityFrom(info);
  return true;
}

bool IdentityOfName(const std::string& path, FileIdentity* identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  *identity = IdentityFrom(info);
  return true;
}

bool IdentityOfNameFull(const char16_t* name, FileIdentity* identity) {
  return IdentityOfName(WideNameToUtf8(name), identity);
}

}  // namespace file_calls

int32_t HandleFile::ReadAt(int64_t position, void* buffer, int32_t count, int32_t* got) {
  int32_t total = 0;
  bool ok = true;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (total < count) {
    const ssize_t n = ::pread(Descriptor(handle_), bytes + total,
                              static_cast<size_t>(count - total),
                              static_cast<off_t>(position + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;  // the end of the file
    total += static_cast<int32_t>(n);
  }
  *got = total;
  return ok ? 0 : kReadFailed;
}

int32_t HandleFile::WriteAt(int64_t position, const void* buffer, int32_t count,
                            int32_t* written) {
  *written = 0;
  bool ok = false;
  // A negative count writes nothing and counts as short.
  if (count >= 0) {
    ssize_t put;
    do {
      put = ::pwrite(Descriptor(handle_), buffer, static_cast<size_t>(count),
                     static_cast<off_t>(position));
    } while (put < 0 && errno == EINTR);
    ok = put >= 0;
    if (ok) *written = static_cast<int32_t>(put);
  }
  return ok && *written == count ? 0 : kWriteShort;
}

bool HandleFile::EndAt(int64_t position) {
  return ::ftruncate(Descriptor(handle_), static_cast<off_t>(position)) == 0;
}

}  // namespace orvane::platform
