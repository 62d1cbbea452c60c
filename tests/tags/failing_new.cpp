/*
 * Replaces the program's global new and delete with malloc and free so that a FailingAllocations
 * object can make chosen allocations fail. The constructor arms the shared countdown, every
 * operator new shown here passes through Allocate and then Fails, which counts down and refuses
 * the k-th call, and the destructor disarms it. The throwing forms turn a refusal into
 * std::bad_alloc, and the nothrow forms return null.
 */
#include "tests/tags/failing_new.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations left up to and including the refused one: with k = 3 the first call takes it to 2,
// the second to 1, and the third is refused.
long countdown = 0;  // 0: not armed
bool keepFailing = false;
bool refused = false;

// True when this allocation is to fail.
bool Fails() {
  if (countdown <= 0) return false;
  if (countdown > 1) {
    --countdown;
    return false;
  }
  // Once mode disarms here, so a single allocation fails; persistent mode leaves the countdown at
  // 1, so every later call also reaches this point and fails.
  if (!keepFailing) countdown = 0;
  refused = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (Fails()) return nullptr;
  // malloc(0) may return null, which would look like a refusal and throw, so a zero-size request
  // asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace orvane::test_support {

FailingAllocations::FailingAllocations(long k, bool persistent) {
  countdown = k;
  keepFailing = persistent;
  // Clears the flag left by any earlier arming, so Refused reports only this one.
  refused = false;
}
// Disarms but keeps refused as it was, so Refused still answers after the object is gone.
FailingAllocations::~FailingAllocations() { countdown = 0; }
bool FailingAllocations::Refused() { return refused; }

}  // namespace orvane::test_support

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
