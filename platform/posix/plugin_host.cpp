// The host program's system services on POSIX.
#include "platform/plugin_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace orvane::platform {

// When dlopen fails and problem is not null, problem gets dlerror's text, or a fixed phrase if
// dlerror has none; a null problem just gets nothing.
ModuleHandle LoadModuleAt(const std::string& utf8Path, std::string* problem) {
  // A name without a slash would send dlopen through the library search path.
  const std::string path =
      utf8Path.find('/') == std::string::npos ? "./" + utf8Path : utf8Path;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr && problem != nullptr) {
    const char* reason = dlerror();
    *problem = reason != nullptr ? reason : "cannot be loaded";
  }
  return module;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  std::string path(buffer, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // Cuts at the last slash: "/usr/bin/app" gives "/usr/bin", while "/app" keeps "/" rather than
  // becoming empty.
  path.resize(slash == 0 ? 1 : slash);
  return path;
}

bool IsTerminal(std::FILE* stream) {
  return stream != nullptr && isatty(fileno(stream)) != 0;
}

// POSIX streams make no text/binary difference, so there is nothing to switch and the call always
// reports success.
bool SetBinaryMode(std::FILE*) { return true; }

// Both are defaulted, so on POSIX no console setting is changed or restored.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace orvane::platform
