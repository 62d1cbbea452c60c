// Invariant checks of the fuzz targets. A broken one aborts, so that both
// libFuzzer and the replay runner stop with the input that broke it; unlike
// assert it stays on in release builds.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace orvane::fuzz {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

}  // namespace orvane::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::orvane::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
