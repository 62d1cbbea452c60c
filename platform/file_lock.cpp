// HandleFile::Lock: the wait for another holder, portable; each attempt is
// the system's (file_calls::TryLock). Polled rather than blocking, so that a
// wait can end: the pause between attempts grows to a few milliseconds, short
// beside an edit and cheap for the machine.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/file_calls.h"
#include "platform/handle_file.h"

namespace orvane::platform {

FileLockResult HandleFile::Lock(FileLockMode mode, int32_t waitMs) {
  if (handle_ == file_calls::kNoHandle || locked_) return FileLockResult::kFailed;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  std::chrono::microseconds pause(100);
  constexpr std::chrono::microseconds kLongestPause(5000);
  for (;;) {
    const FileLockResult result = file_calls::TryLock(handle_, mode);
    if (result == FileLockResult::kLocked) {
      locked_ = true;
      // Another holder may have changed the file since it was opened: what
      // was kept of its size and end is measured again.
      size_ = -1;
      ForgetTail();
    }
    if (result != FileLockResult::kBusy) return result;
    const Clock::time_point now = Clock::now();
    if (waitMs >= 0 && now >= deadline) return FileLockResult::kBusy;
    std::this_thread::sleep_for(waitMs >= 0 ? std::min<Clock::duration>(pause, deadline - now)
                                            : Clock::duration(pause));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace orvane::platform
