#include "apps/encode/process/interrupt.h"

#include <atomic>

namespace orvane::encode {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

bool Interrupted() { return InterruptRequested.load(); }
void RequestInterrupt() { InterruptRequested.store(true); }
void ClearInterrupt() { InterruptRequested.store(false); }

}  // namespace orvane::encode
