#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/plugin/run_support.h"

// The sanitizer's own count of the bytes its allocator hands out; null
// unless the program runs under AddressSanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace orvane::test_support {

std::filesystem::path ExecutableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

const bool kEncoderLoadedBesidePlugIn = true;

void UseEncoderFolder(const std::filesystem::path&) {}

void UseStoreIn(const std::filesystem::path& folder) {
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

void ClearStore() {
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config == nullptr) return;
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(config) / "orvane" / "registry.reg", ignored);
}

std::optional<std::string> FullDiskBase(const std::filesystem::path& folder) {
  // Every write to /dev/full fails with ENOSPC.
  const std::filesystem::path base = folder / "full-disk";
  if (symlink("/dev/full", (base.string() + ".mp3").c_str()) != 0) return std::nullopt;
  return base.string();
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  oldSoft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  if (oldHandler_ == SIG_ERR) return;
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!active_) signal(SIGXFSZ, oldHandler_);
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = oldSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler_);
}

std::string UnwritableFolder() { return "/proc"; }

// Under the sanitizer, freed memory is held back for checking: resident
// memory then grows by design.
const bool kResidentBytesTrackUse = &__sanitizer_get_current_allocated_bytes == nullptr;

std::optional<uint64_t> ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t sizePages = 0;
  uint64_t residentPages = 0;
  if (!(statm >> sizePages >> residentPages)) return std::nullopt;
  return residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::optional<uint64_t> HeapBytesInUse() {
  // The sanitizer's allocator replaces glibc's, whose figures are then zero.
  if (&__sanitizer_get_current_allocated_bytes != nullptr) {
    return static_cast<uint64_t>(__sanitizer_get_current_allocated_bytes());
  }
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + info.hblkhd;
}

std::optional<uint64_t> OpenHandleCount() {
  // The iterator's own descriptor is counted too, the same in every call.
  std::error_code error;
  uint64_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  if (error) return std::nullopt;
  return count;
}

}  // namespace orvane::test_support
