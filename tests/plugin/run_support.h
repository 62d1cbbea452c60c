// What the plug-in tests need from the system, one file per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane::test_support {

// The folder of the running test program.
std::filesystem::path ExecutableFolder();

// A library loaded from a full path, released when destroyed.
class LoadedLibrary {
 public:
  // Empty when the file does not load.
  explicit LoadedLibrary(const std::filesystem::path& file);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The address of an export, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// Whether the plug-in loads the encoder library from its own folder (POSIX)
// rather than through the system's search (Windows).
extern const bool kEncoderLoadedBesidePlugIn;
// Puts folder on the system's library search path for the plug-in's encoder
// (Windows: SetDllDirectory; an empty path takes it off). No effect on POSIX,
// where the plug-in looks beside itself.
void UseEncoderFolder(const std::filesystem::path& folder);

// Points the quality store at a folder of the test (POSIX: XDG_CONFIG_HOME;
// Windows: the registry of the wine prefix, nothing to do).
void UseStoreIn(const std::filesystem::path& folder);
// Removes HKCU\Software\Orvane with its values from the store.
void ClearStore();

// A base name (without ".mp3") whose ".mp3" file takes no bytes, as on a full
// disk: a link to /dev/full, made in folder on POSIX, made by the build beside
// the test program for wine. Nullopt when there is none.
std::optional<std::string> FullDiskBase(const std::filesystem::path& folder);

// While it lives, a write past `bytes` into any file of the process fails as
// on a full disk (POSIX: RLIMIT_FSIZE, with SIGXFSZ ignored so that the write
// fails instead of the process ending). active() is false where the system
// has no such limit (Windows: use FullDiskBase) or it could not be set.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
  uint64_t oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

// A folder in which no file can be created, also by root: /proc on POSIX,
// the same seen through wine's drive of the root folder.
std::string UnwritableFolder();

// The process's resident memory in bytes (POSIX: /proc/self/statm; Windows:
// the working set), or nullopt where the system does not tell. Under
// AddressSanitizer it grows with the freed blocks the sanitizer holds back.
std::optional<uint64_t> ResidentBytes();
// Whether ResidentBytes follows the program's own use of memory: not under
// AddressSanitizer.
extern const bool kResidentBytesTrackUse;
// The bytes of the process's heap in use (POSIX: glibc's allocator, or the
// sanitizer's under AddressSanitizer; Windows:
// the busy blocks of every heap of the process), or nullopt.
std::optional<uint64_t> HeapBytesInUse();
// The descriptors (POSIX: entries of /proc/self/fd) or handles (Windows:
// GetProcessHandleCount) the process holds open, or nullopt.
std::optional<uint64_t> OpenHandleCount();

}  // namespace orvane::test_support
