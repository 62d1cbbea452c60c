// The process lock on POSIX: a statically initialised mutex, which needs no
// destruction.
#include <pthread.h>

#include "platform/process_lock.h"

namespace orvane::platform {
namespace {

pthread_mutex_t processLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

void AcquireProcessLock() { pthread_mutex_lock(&processLock); }

void ReleaseProcessLock() { pthread_mutex_unlock(&processLock); }

}  // namespace orvane::platform
