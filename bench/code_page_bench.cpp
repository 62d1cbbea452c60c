// The ANSI conversions over 64 KiB, with Windows-1252 pinned. They allocate
// their result once, for the worst case; on POSIX the iconv descriptor is
// reused from one conversion to the next, so that a short name, which fits
// the string's own buffer, allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/allocation_count.h"
#include "platform/code_page.h"
#include "platform/text_convert.h"

namespace orvane::bench {
namespace {

constexpr size_t kTextUnits = 64 * 1024;

void BM_WideToAnsi(benchmark::State& state) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  std::u16string text;
  while (text.size() < kTextUnits) text += u"Caf\u00e9 \u20ac na\u00efve ";
  text.resize(kTextUnits);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(platform::WideToAnsi(text.c_str()));
    allocations += AllocationCount() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextUnits * 2));
  ReportAllocations(state, allocations);
}
BENCHMARK(BM_WideToAnsi);

void BM_AnsiToWide(benchmark::State& state) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  std::string text;
  while (text.size() < kTextUnits) text += "Caf\xE9 \x80 na\xEFve ";
  text.resize(kTextUnits);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(platform::AnsiToWide(text.c_str()));
    allocations += AllocationCount() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextUnits));
  ReportAllocations(state, allocations);
}
BENCHMARK(BM_AnsiToWide);

// One item name, as the commit converts each name twice per item.
void BM_WideToAnsiShortName(benchmark::State& state) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(platform::WideToAnsi(u"Comment"));
    allocations += AllocationCount() - start;
  }
  ReportAllocations(state, allocations);
}
BENCHMARK(BM_WideToAnsiShortName);

}  // namespace
}  // namespace orvane::bench
