// No windows on POSIX: the dialog stand-in draws in the terminal and needs
// no owner.
#include "win32compat/owner_window.h"

namespace orvane::win32compat {

OwnerWindow::OwnerWindow() = default;
OwnerWindow::~OwnerWindow() = default;

}  // namespace orvane::win32compat
