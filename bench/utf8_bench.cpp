// The UTF-8 codec over 64 KiB of text. It measures before it allocates, so
// each conversion must allocate exactly once, whatever the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/allocation_count.h"
#include "platform/text_convert.h"

namespace orvane::bench {
namespace {

constexpr size_t kTextBytes = 64 * 1024;

// 64 KiB of UTF-8: plain ASCII (range(0) == 0) or a mix of one-, two- and
// three-byte characters.
std::string Utf8Text(bool mixed) {
  const std::u16string piece =
      mixed ? u"Gr\u00fc\u00dfe, \u0432\u0430\u0448 \u20ac \u4e2d! " : u"Plain text. ";
  const std::string utf8 = platform::WideToUtf8(piece.c_str());
  std::string text;
  while (text.size() + utf8.size() <= kTextBytes) text += utf8;
  return text;
}

void BM_Utf8ToWide(benchmark::State& state) {
  const std::string text = Utf8Text(state.range(0) != 0);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(platform::Utf8ToWide(text.c_str()));
    allocations += AllocationCount() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  ReportAllocations(state, allocations, 1);
}
BENCHMARK(BM_Utf8ToWide)->Arg(0)->Arg(1);

void BM_WideToUtf8(benchmark::State& state) {
  // 64 KiB of UTF-16 units.
  std::u16string text = platform::Utf8ToWide(Utf8Text(state.range(0) != 0).c_str());
  const std::u16string piece = text;
  while (text.size() * 2 < kTextBytes) text += piece;
  text.resize(kTextBytes / 2);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(platform::WideToUtf8(text.c_str()));
    allocations += AllocationCount() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
  ReportAllocations(state, allocations, 1);
}
BENCHMARK(BM_WideToUtf8)->Arg(0)->Arg(1);

}  // namespace
}  // namespace orvane::bench
