// Paths on POSIX: a path is the bytes of its name, and the UTF-8 text is
// those bytes, whatever they hold.
#include "platform/utf8_path.h"

namespace orvane::platform {

std::filesystem::path FromUtf8(const std::string& text) { return std::filesystem::path(text); }

std::string ToUtf8(const std::filesystem::path& path) { return path.native(); }

}  // namespace orvane::platform
