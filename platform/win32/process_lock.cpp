// The process lock on Windows: a slim reader/writer lock, which holds no
// handle and needs no initialisation at load nor release at unload.
#include "platform/process_lock.h"
#include <windows.h>

namespace orvane::platform {
namespace {

SRWLOCK processLock = SRWLOCK_INIT;

}  // namespace

void AcquireProcessLock() { AcquireSRWLockExclusive(&processLock); }

void ReleaseProcessLock() { ReleaseSRWLockExclusive(&processLock); }

}  // namespace orvane::platform
