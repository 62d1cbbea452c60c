// Command-line arguments on Windows: split from the UTF-16 command line and
// converted to UTF-8 by the system, surrogate pairs included.
#include <memory>

#include "platform/args.h"
#include <windows.h>

#include <shellapi.h>

namespace orvane::platform {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* p) const { LocalFree(p); }
};

std::string ToUtf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.resize(static_cast<size_t>(bytes) - 1);  // without the terminator
  return out;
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
