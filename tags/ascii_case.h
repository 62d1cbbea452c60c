// Case-blind comparison of UTF-16 texts as the tag names and genre names need
// it: only the ASCII letters fold onto each other.
#pragma once

namespace orvane::tags {

// True when a and b are equal once A-Z and a-z are folded; every other unit
// must match exactly. Both must be zero-terminated and not null.
inline bool EqualsIgnoringAsciiCase(const char16_t* a, const char16_t* b) {
  auto fold = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

}  // namespace orvane::tags
