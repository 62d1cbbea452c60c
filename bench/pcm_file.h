// A 16-bit PCM WAV read whole into memory, so that the encoding loops time
// the encoder and not the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::bench {

struct PcmFile {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

// Reads a plain 16-bit PCM WAV; false (with a reason in error) for anything else.
bool ReadPcmWav(const char* path, PcmFile* pcm, std::string* problem);

// POSIX only (posix/stopwatch.cpp): the wall, user and system seconds of a stretch of this process's work.
struct Times {
  double wall = 0;
  double user = 0;
  double system = 0;
};

class Stopwatch {
 public:
  Stopwatch();
  Times Elapsed() const;

 private:
  double wall_;
  double user_;
  double system_;
};

// One JSON line on standard output: the times and the peak RSS in KiB.
void PrintTimes(const Times& times);

}  // namespace orvane::bench
