// One lock for the whole process (the module that links this), ready before
// any constructor runs and needing nothing at unload: a static pthread mutex
// on POSIX, a slim reader/writer lock on Windows.
#pragma once

namespace orvane::platform {

// Waits until the lock is free and takes it. Not re-entrant: a thread that
// holds it must not take it again.
void AcquireProcessLock();
// Gives the lock back; only the thread that took it may.
void ReleaseProcessLock();

// Holds the process lock for its scope.
class ProcessLockHolder {
 public:
  ProcessLockHolder() { AcquireProcessLock(); }
  ~ProcessLockHolder() { ReleaseProcessLock(); }
  ProcessLockHolder(const ProcessLockHolder&) = delete;
  ProcessLockHolder& operator=(const ProcessLockHolder&) = delete;
};

}  // namespace orvane::platform
