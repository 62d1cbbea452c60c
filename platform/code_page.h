// Which code page stands for "ANSI". On Windows it is the system's CP_ACP; on
// POSIX the locale's character set (the plain C/POSIX locale counts as UTF-8).
// Tests pin another one without touching the process locale.
#pragma once

#include <cstdint>

namespace orvane::platform {

inline constexpr uint32_t kCodePageActive = 0;  // CP_ACP / the locale's set
inline constexpr uint32_t kCodePageWindows1252 = 1252;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// The code page the ANSI conversions use now: the pinned one, else
// kCodePageActive. On POSIX another pinned number n means iconv's "CPn"; a set
// that iconv does not know falls back to UTF-8.
uint32_t AnsiCodePage();

// Pins the ANSI code page for its lifetime (tests only; not thread-safe).
class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(uint32_t codePage);
  ~ScopedAnsiCodePage();
  ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
  ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

 private:
  uint32_t previous_;
};

}  // namespace orvane::platform
