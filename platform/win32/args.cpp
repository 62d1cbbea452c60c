// Command-line arguments on Windows: split from the UTF-16 command line and
// converted to UTF-8 by the full codec, surrogate pairs included.
#include <memory>

#include "platform/args.h"
#include "platform/utf8_name.h"
#include <windows.h>

#include <shellapi.h>

namespace orvane::platform {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* p) const { LocalFree(p); }
};

// The system's wide calls take UTF-16 as wchar_t, 16 bits on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string ToUtf8(const wchar_t* text) {
  return WideNameToUtf8(reinterpret_cast<const char16_t*>(text));
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> args;
  if (!wide) {
    // Splitting failed (out of memory): the ANSI arguments are all there is.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return args;
  }
  for (int i = 0; i < count; ++i) args.push_back(ToUtf8(wide.get()[i]));
  return args;
}

}  // namespace orvane::platform
