// The plug-in's Write over a stand-in encoder inside this program. Open is
// not run (it loads an encoder library from disk); the state it would leave is
// set up here. Write must allocate nothing per chunk, whatever its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/allocation_count.h"
#include "plugin/encoder_state.h"
#include "plugin/exports.h"

namespace orvane::bench {
namespace {

using plugin::EncoderState;

// About what LAME gives at 128 kbit/s: 417 bytes per 1152 stereo frames.
uint32_t ORVANE_CDECL FakeEncodeChunk(lame_enc::StreamHandle, uint32_t sampleCount, const int16_t*,
                                      uint8_t* output, uint32_t* outputLength) {
  *outputLength = sampleCount * 417 / 2304;
  std::memset(output, 0x5A, *outputLength);
  return 0;
}

// A run as Open leaves it, writing to /dev/null; undone at the end.
class FakeRun {
 public:
  FakeRun() {
    EncoderState.output = std::fopen("/dev/null", "wb");
    EncoderState.beEncodeChunk = FakeEncodeChunk;
    EncoderState.channelCount = 2;
    // What Open sets up besides: the piece size that it derives from the
    // encoder's chunk (1,152 stereo frames here) and the guard behind the
    // output buffer, in the run's own pattern, which Write checks after
    // every encoder call.
    EncoderState.samplesPerCall = 2304;
    std::memcpy(EncoderState.outputGuard, plugin::kOutputGuardPattern.data(),
                plugin::kOutputGuardSize);
    EncoderState.encoderBroken = false;
    EncoderState.runOpen = EncoderState.output != nullptr;
  }
  ~FakeRun() {
    EncoderState.runOpen = false;
    if (EncoderState.output != nullptr) std::fclose(EncoderState.output);
  }
  FakeRun(const FakeRun&) = delete;
  FakeRun& operator=(const FakeRun&) = delete;
};

// range(0): the chunk's size in bytes; 4,608 is one MPEG frame of stereo.
void BM_Write(benchmark::State& state) {
  FakeRun run;
  const std::vector<int16_t> samples(static_cast<size_t>(state.range(0)) / 2, 1000);
  const auto bytes = static_cast<uint32_t>(state.range(0));
  // The stream takes its buffer at its first write, once per run.
  if (Write(samples.data(), bytes) != 1) state.SkipWithError("Write failed");
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(Write(samples.data(), bytes));
    allocations += AllocationCount() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  ReportAllocations(state, allocations, 0);
}
BENCHMARK(BM_Write)->Arg(4608)->Arg(65536)->Arg(1 << 20);

}  // namespace
}  // namespace orvane::bench
