// A preload module for scripts/bench.sh: times, inside orvane-encode, the
// two things that writing through a temporary adds to a plain write: the
// rename of each finished temporary over its target, and the scan of each
// output folder for temporaries that a killed run left. Every call is timed
// around the C library's own function and appended as one line to the file
// named by ORVANE_STEP_LOG ("rename NS" or "scan NS PATH"); only folders
// under ORVANE_STEP_ROOT count as scans, so the walk of the input tree is
// left out. Without ORVANE_STEP_LOG it only passes the calls on.
//
//   LD_PRELOAD=.../liborvane_step_timer.so ORVANE_STEP_LOG=log
//   ORVANE_STEP_ROOT=/out orvane-encode in/ -o /out
// (libstdc++ opens a folder with openat and fdopendir, so the scan is timed
// from fdopendir, the folder's name read back from /proc/self/fd.)
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

using RenameFn = int (*)(const char*, const char*);
using OpendirFn = DIR* (*)(const char*);
using FdopendirFn = DIR* (*)(int);
using ClosedirFn = int (*)(DIR*);

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Appends one line to the log; one write() on an O_APPEND descriptor, so the
// lines of several processes do not mix.
void Log(const char* line, size_t length) {
  const char* path = std::getenv("ORVANE_STEP_LOG");
  if (path == nullptr) return;
  const int saved = errno;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)!::write(fd, line, length);
    ::close(fd);
  }
  errno = saved;
}

bool UnderRoot(const char* path) {
  const char* root = std::getenv("ORVANE_STEP_ROOT");
  if (root == nullptr || path == nullptr) return false;
  const size_t n = std::strlen(root);
  return std::strncmp(path, root, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// The folders being scanned: which DIR, since when, under what name.
struct OpenScan {
  DIR* dir = nullptr;
  long long start = 0;
  char path[512] = {};
};
OpenScan scans[64];
std::mutex scansLock;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const RenameFn next = Next<RenameFn>("rename");
  const long long start = NowNs();
  const int result = next(from, to);
  const long long elapsed = NowNs() - start;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "rename %lld\n", elapsed);
  if (length > 0) Log(line, static_cast<size_t>(length));
  return result;
}

namespace {

// Starts timing dir as a scan when path is under the root.
void Track(DIR* dir, const char* path, long long start) {
  if (dir == nullptr || !UnderRoot(path)) return;
  std::lock_guard<std::mutex> hold(scansLock);
  for (OpenScan& scan : scans) {
    if (scan.dir != nullptr) continue;
    scan.dir = dir;
    scan.start = start;
    std::snprintf(scan.path, sizeof scan.path, "%s", path);
    break;
  }
}

}  // namespace

extern "C" DIR* opendir(const char* path) {
  static const OpendirFn next = Next<OpendirFn>("opendir");
  const long long start = NowNs();
  DIR* dir = next(path);
  Track(dir, path, start);
  return dir;
}

extern "C" DIR* fdopendir(int fd) {
  static const FdopendirFn next = Next<FdopendirFn>("fdopendir");
  const long long start = NowNs();
  DIR* dir = next(fd);
  const long long opened = NowNs();
  char link[64];
  char path[512] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int saved = errno;
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  errno = saved;
  // The look-up of the name is this module's cost, not the scan's.
  if (length > 0) Track(dir, path, start + (NowNs() - opened));
  return dir;
}

extern "C" int closedir(DIR* dir) {
  static const ClosedirFn next = Next<ClosedirFn>("closedir");
  const int result = next(dir);
  const long long end = NowNs();
  char line[600];
  int length = 0;
  {
    std::lock_guard<std::mutex> hold(scansLock);
    for (OpenScan& scan : scans) {
      if (scan.dir != dir) continue;
      length = std::snprintf(line, sizeof line, "scan %lld %s\n", end - scan.start, scan.path);
      scan.dir = nullptr;
      break;
    }
  }
  if (length > 0) Log(line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
  return result;
}
