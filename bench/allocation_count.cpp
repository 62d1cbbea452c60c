// The program's own malloc family, forwarding to glibc's, so that every
// allocation of every library is counted. glibc lets a program replace these
// (malloc, free, calloc, realloc are the required set); the aligned forms left
// to glibc use the same heap, so mixing them with this free is sound.
#include "bench/allocation_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {
std::atomic<uint64_t> Allocations{0};
void Count() { Allocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept {
  Count();
  return __libc_realloc(block, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  Count();
  return __libc_memalign(alignment, size);
}
void free(void* block) noexcept { __libc_free(block); }
}

namespace orvane::bench {

uint64_t AllocationCount() { return Allocations.load(std::memory_order_relaxed); }

void ReportAllocations(benchmark::State& state, uint64_t count, double expected) {
  const double perIteration = state.iterations() == 0 ? 0
                                                      : static_cast<double>(count) /
                                                            static_cast<double>(state.iterations());
  state.counters["allocs"] = perIteration;
  if (expected >= 0 && perIteration != expected) {
    state.SkipWithError(("allocations per iteration: " + std::to_string(perIteration) +
                         ", budget " + std::to_string(expected))
                            .c_str());
  }
}

}  // namespace orvane::bench
