/*
 * Takes wall time from steady_clock and this process's user and system CPU time from getrusage
 * when a Stopwatch is built, and Elapsed returns the differences from fresh readings; PrintTimes
 * prints them with the peak RSS as JSON.
 */
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench/pcm_file.h"

namespace orvane::bench {
namespace {

// For example, 2 s and 500000 µs give 2.5.
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// steady_clock's epoch is arbitrary, so only differences of this value mean anything.
double WallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Stopwatch::Stopwatch() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  wall_ = WallNow();
  user_ = Seconds(usage.ru_utime);
  system_ = Seconds(usage.ru_stime);
}

Times Stopwatch::Elapsed() const {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Times{WallNow() - wall_, Seconds(usage.ru_utime) - user_, Seconds(usage.ru_stime) - system_};
}

void PrintTimes(const Times& times) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the peak over the whole process, not only the timed stretch.
  std::printf("{\"wall\": %.6f, \"user\": %.6f, \"sys\": %.6f, \"maxrss_kib\": %ld}\n", times.wall,
              times.user, times.system, usage.ru_maxrss);
}

}  // namespace orvane::bench
