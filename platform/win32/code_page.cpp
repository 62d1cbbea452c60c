// The ANSI conversions on Windows: the system's code-page conversion with
// the active ANSI code page (CP_ACP) or the one a test pinned.
#include <climits>
#include <cstddef>
#include <string>

#include "platform/code_page.h"
#include "platform/file_name_code_page.h"
#include "platform/text_convert.h"
#include <windows.h>

namespace orvane::platform {
namespace {

// Every Windows code page takes at most four bytes for one UTF-16 unit (UTF-8
// three, GB18030 four), so this room always holds the whole text.
constexpr size_t kMaxBytesPerUnit = 4;

UINT EffectiveCodePage() {
  const uint32_t pinned = AnsiCodePage();
  return pinned == kCodePageActive ? GetACP() : pinned;
}

}  // namespace

std::string WideToAnsi(const char16_t* text) {
  if (text == nullptr) return std::string();
  const size_t units = std::char_traits<char16_t>::length(text);
  if (units == 0) return std::string();
  // The system call counts in int; text beyond that is no name or tag field.
  if (units > (INT_MAX - 1) / kMaxBytesPerUnit) return std::string();
  // The conversion gets the whole buffer, terminator slot included: with
  // source length -1 it counts the terminator against the capacity and would
  // otherwise write nothing at all.
  std::string buffer(units * kMaxBytesPerUnit + 1, '\0');
  const UINT codePage = EffectiveCodePage();
  // No best-fit mapping: a character the code page lacks becomes '?', never a
  // look-alike (a full-width solidus must not turn into a path separator).
  // UTF-8 accepts no such flag.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int written = WideCharToMultiByte(codePage, flags, reinterpret_cast<const wchar_t*>(text), -1,
                                    buffer.data(), static_cast<int>(buffer.size()), nullptr,
                                    nullptr);
  if (written == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    written = WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(text), -1,
                                  buffer.data(), static_cast<int>(buffer.size()), nullptr,
                                  nullptr);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::u16string AnsiToWide(const char* text) {
  if (text == nullptr) return std::u16string();
  const size_t bytes = std::char_traits<char>::length(text);
  if (bytes == 0) return std::u16string();
  if (bytes > static_cast<size_t>(INT_MAX - 1)) return std::u16string();
  // One unit per byte at most; again the whole buffer, terminator included.
  std::u16string buffer(bytes + 1, u'\0');
  MultiByteToWideChar(EffectiveCodePage(), 0, text, -1, reinterpret_cast<wchar_t*>(buffer.data()),
                      static_cast<int>(buffer.size()));
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

// The ANSI file calls convert a name with the same code page, so a name that
// went through these reaches the same file.
std::u16string AnsiNameToWide(const char* name) { return AnsiToWide(name); }

std::string WideToAnsiName(const char16_t* name) { return WideToAnsi(name); }

}  // namespace orvane::platform
