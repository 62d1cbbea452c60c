// Private to handle_file.cpp: the checks on a name that HandleFile stores.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/byte_file.h"

namespace orvane::platform::file_name {

// The number of units in name when it fits the stored field with its
// terminator (at most kMaxNameUnits - 1), else -1; null gives -1. Reads no
// further than the field's size, however long the name.
inline int32_t FittingLength(const char16_t* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMaxNameUnits; ++i) {
    if (name[i] == 0) return i;
  }
  return -1;
}

// Copies a name whose length FittingLength gave, terminator included, into a
// field of kMaxNameUnits units.
inline void Store(char16_t* field, const char16_t* name, int32_t length) {
  std::memcpy(field, name, (static_cast<size_t>(length) + 1) * sizeof(char16_t));
}

}  // namespace orvane::platform::file_name
