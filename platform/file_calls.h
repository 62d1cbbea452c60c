// Private to HandleFile: the system calls under it, one set per system in
// win32/file.cpp and posix/file.cpp (CMake picks one); handle_file.cpp holds
// what the two share. A handle is a Win32 HANDLE or a POSIX descriptor as an
// intptr_t, kNoHandle for none. Paths are in the ANSI code page, except for
// the calls named Full.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_lock.h"

namespace orvane::platform::file_calls {

inline constexpr intptr_t kNoHandle = -1;

// Opens an existing file read-write, else read-only, and sets *readOnly to
// say which, and *size to its size when opening measured it (else -1);
// kNoHandle when neither works or path is a folder.
intptr_t OpenExisting(const std::string& path, int32_t* readOnly, int64_t* size);

// Creates the file, or empties it if it exists; kNoHandle on failure.
intptr_t CreateEmpty(const std::string& path);

// Creates the file, which must not exist yet: no file, folder or link at
// path is opened or replaced. Readable by the user alone where the system
// has file modes. kNoHandle when it exists or cannot be made.
intptr_t CreateNew(const std::string& path);

// Gives the handle back to the system.
void Release(intptr_t handle);

// The file's size, or -1.
int64_t Size(intptr_t handle);

// Deletes the file; false when it is not deleted.
bool Remove(const std::string& path);

// The same four by the UTF-16 name whole (the wide calls on Windows; on
// POSIX the name's UTF-8 bytes), for a HandleFile that takes any name the
// system holds.
intptr_t OpenExistingFull(const char16_t* name, int32_t* readOnly, int64_t* size);
intptr_t CreateEmptyFull(const char16_t* name);
intptr_t CreateNewFull(const char16_t* name);
bool RemoveFull(const char16_t* name);

// Makes what was written through handle reach the disk; false when the
// system cannot.
bool Flush(intptr_t handle);

// Makes the entries of the folder that holds path (a name just created in
// it) reach the disk; false when the system cannot. Windows has no such
// call for a program without backup rights, and NTFS logs a new entry
// before the data written through it: true there.
bool FlushFolderOf(const std::string& path);
bool FlushFolderOfFull(const char16_t* name);

// One attempt at the advisory lock of file_lock.h on handle, without waiting:
// kLocked, kBusy while another holds it, kFailed when the system cannot lock.
FileLockResult TryLock(intptr_t handle, FileLockMode mode);

// Gives the lock up.
void Unlock(intptr_t handle);

// Gives to the permissions of from (POSIX: its mode bits, and its owner
// where the process may); false when they could not be given. Windows keeps
// no such bits beside the read-only attribute, which a file being written
// has not: nothing to do there.
bool CopyPermissions(intptr_t from, intptr_t to);

// What tells one file from another on the system: the device and inode on
// POSIX, the volume serial and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// The identity of the open file, and of the file that a name leads to now;
// false when the system cannot say (no such name, for one).
bool IdentityOf(intptr_t handle, FileIdentity* identity);
bool IdentityOfName(const std::string& path, FileIdentity* identity);
bool IdentityOfNameFull(const char16_t* name, FileIdentity* identity);

}  // namespace orvane::platform::file_calls
