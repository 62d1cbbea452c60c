// Modification times on Windows: the file's FILETIME, in 100 ns steps, read
// by its UTF-16 name.
#include <windows.h>

#include "platform/file_time.h"
#include "platform/utf8_path.h"

namespace orvane::platform {

std::optional<std::chrono::nanoseconds> LastWriteTime(const std::string& utf8Path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(FromUtf8(utf8Path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
  return std::chrono::nanoseconds(static_cast<int64_t>(ticks) * 100);
}

}  // namespace orvane::platform
