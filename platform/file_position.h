// Private to handle_file.cpp: the rule for HandleFile's 32-bit positions and
// sizes. The system calls measure the file in 64 bits; what HandleFile may
// report or move to is decided here.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"

namespace orvane::platform::file_position {

// True when value, a position or size (-1 for a failed measurement), is
// within 0..INT32_MAX.
inline bool Fits(int64_t value) { return value >= 0 && value <= INT32_MAX; }

// Tell's answer: the position when both it and the file's size fit, else -1.
// In a file of 2 GiB or more no position is trusted: the tag component then
// leaves the file alone rather than cut it at a wrapped offset.
inline int32_t Tell(int64_t position, int64_t size) {
  return Fits(position) && Fits(size) ? static_cast<int32_t>(position) : -1;
}

// Size's answer: the size when it fits, else -1.
inline int32_t Size(int64_t size) { return Fits(size) ? static_cast<int32_t>(size) : -1; }

// Where a move by distance from origin (kSeekBegin, kSeekCurrent, kSeekEnd)
// goes, or -1 when it is not to be made: an unknown origin, a failed
// measurement, or a target before the start or beyond what 32-bit positions
// express. The target is computed in 64 bits first, so that such a move
// fails without moving. position() and size() measure the file (-1 on
// failure); only the one that origin needs is called.
template <typename PositionFn, typename SizeFn>
int64_t SeekTarget(int32_t distance, int32_t origin, PositionFn position, SizeFn size) {
  int64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position(); break;
    case kSeekEnd: base = size(); break;
    default: return -1;
  }
  if (base < 0) return -1;
  const int64_t target = base + distance;
  return Fits(target) ? target : -1;
}

}  // namespace orvane::platform::file_position
