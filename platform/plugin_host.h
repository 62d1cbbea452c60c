// What a host program needs from the system to drive the plug-in: loading a
// module by path, its own folder, a terminal check, UTF-8 on the console and
// an owner window for the plug-in's dialog. (Its arguments as UTF-8 come
// from platform/args.h.)
// Implemented in win32/plugin_host.cpp and posix/plugin_host.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "platform/module.h"
#include "platform/win32_types.h"

namespace orvane::platform {

// Loads the module at utf8Path. Null on failure, with the system's reason in
// *error.
ModuleHandle LoadModuleAt(const std::string& utf8Path, std::string* error);

// The folder that holds the running executable, UTF-8, without a trailing
// separator; "" when the system cannot tell.
std::string ExecutableFolder();

// True when stream is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// While it lives, the console shows UTF-8 text as such (Windows); no effect
// where terminals take UTF-8 already.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // The console's code page before ours; only Windows has one to restore.
  [[maybe_unused]] unsigned int previousOutput_ = 0;
};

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

}  // namespace orvane::platform
