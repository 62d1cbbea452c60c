// A global operator new that can be told to fail: the k-th allocation from
// now on throws std::bad_alloc (or returns null for the nothrow forms). Only
// one test program links failing_new.cpp, since it replaces the allocator of
// the whole program.
#pragma once

namespace orvane::test_support {

// Arms the allocator: the k-th allocation after this call fails (k from 1).
// With persistent, so does every one after it while the arming lasts.
class FailingAllocations {
 public:
  FailingAllocations(long k, bool persistent);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // True when some allocation was refused while armed.
  static bool Refused();
};

}  // namespace orvane::test_support
