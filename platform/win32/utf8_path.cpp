// Paths on Windows: UTF-16 names, converted by the full codec of
// utf8_name.h, so that a byte the program's UTF-8 escaped comes back as the
// unit it stood for (the library's own conversion would throw on it).
#include <string>

#include "platform/utf8_name.h"
#include "platform/utf8_path.h"

namespace orvane::platform {

// The system's wide calls take UTF-16 as wchar_t, 16 bits on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::filesystem::path FromUtf8(const std::string& text) {
  const std::u16string wide = Utf8NameToWide(text);
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return WideNameToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace orvane::platform
