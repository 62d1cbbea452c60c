#include "win32compat/owner_window.h"

namespace orvane::win32compat {

OwnerWindow::OwnerWindow() {
  // A plain static-class window is enough to own a modal dialog; it stays
  // hidden so the dialog is all the user sees.
  window_ = CreateWindowExW(0, L"STATIC", L"orvane-encode", WS_OVERLAPPED, 60, 60, 0, 0,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

OwnerWindow::~OwnerWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace orvane::win32compat
