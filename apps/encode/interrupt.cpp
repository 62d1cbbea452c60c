#include "apps/encode/interrupt.h"

#include <atomic>

namespace orvane::encode {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

bool Interrupted() { return g_interrupted.load(); }
void RequestInterrupt() { g_interrupted.store(true); }
void ClearInterrupt() { g_interrupted.store(false); }

}  // namespace orvane::encode
