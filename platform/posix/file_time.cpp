// Modification times on POSIX: stat's st_mtim, to the nanosecond, of the
// file whose bytes the UTF-8 name stands for.
#include <sys/stat.h>

#include "platform/file_time.h"
#include "platform/utf8_path.h"

namespace orvane::platform {

std::optional<std::chrono::nanoseconds> LastWriteTime(const std::string& utf8Path) {
  struct stat info {};
  if (stat(FromUtf8(utf8Path).c_str(), &info) != 0) return std::nullopt;
  return std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
}

}  // namespace orvane::platform
