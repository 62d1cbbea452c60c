// RLIMIT_FSIZE for the length of a scope, with SIGXFSZ ignored so that a
// write past it fails (EFBIG) instead of ending the process: a full disk that
// needs no root and no small file system. active() is false when it could
// not be set.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace orvane::test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    oldSoft_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    if (oldHandler_ == SIG_ERR) return;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_) signal(SIGXFSZ, oldHandler_);
  }
  ~FileSizeLimit() {
    if (!active_) return;
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = oldSoft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
  rlim_t oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace orvane::test_support
