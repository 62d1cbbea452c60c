// The window that owns the plug-in's configuration dialog in a host program.
// Implemented in win32/owner_window.cpp and posix/owner_window.cpp.
#pragma once

#include "win32compat/types.h"

namespace orvane::win32compat {

// An invisible top-level window of the host that owns the plug-in's dialog on
// Windows. On POSIX there is no window: handle() is null.
class OwnerWindow {
 public:
  OwnerWindow();
  ~OwnerWindow();
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;

  HWND handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace orvane::win32compat
