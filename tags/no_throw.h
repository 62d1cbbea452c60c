// Private to file_tags*.cpp: the guard that keeps exceptions (running out of
// memory, in practice) inside FileTags' operations.
#pragma once

#include <cstdint>

namespace orvane::tags {

// Runs body and passes its result on; any exception gives onFailure instead.
template <typename Body>
int32_t NoThrow(int32_t onFailure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace orvane::tags
