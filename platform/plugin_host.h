// What a host program needs from the system to drive the plug-in: loading a
// module by path, its own folder, a terminal check and UTF-8 on the console.
// (Its arguments as UTF-8 come from platform/args.h; the owner window of the
// plug-in's dialog from win32compat/owner_window.h.)
// Implemented in win32/plugin_host.cpp and posix/plugin_host.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "platform/module.h"

namespace orvane::platform {

// Loads the module at utf8Path. Null on failure, with the system's reason in
// *error.
ModuleHandle LoadModuleAt(const std::string& utf8Path, std::string* problem);

// The folder that holds the running executable, UTF-8, without a trailing
// separator; "" when the system cannot tell.
std::string ExecutableFolder();

// True when stream is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes stream carry bytes as they are (Windows would turn line ends into
// CR LF and stop reading at ^Z); nothing to do elsewhere. False when the
// system refused.
bool SetBinaryMode(std::FILE* stream);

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

}  // namespace orvane::platform
