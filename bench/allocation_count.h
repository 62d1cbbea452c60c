// Counts the program's heap allocations, so that benchmarks can report them
// per iteration and refuse a result that breaks an allocation budget.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace orvane::bench {

// Calls to malloc, calloc, realloc and the aligned forms since the start, from
// any code in the process (operator new ends in malloc).
uint64_t AllocationCount();

// Sets the counter "allocs" to allocations / iterations; when expected is
// given (not negative) and differs, marks the benchmark as failed.
void ReportAllocations(benchmark::State& state, uint64_t allocations, double expected = -1);

}  // namespace orvane::bench
