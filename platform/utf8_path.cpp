/*
 * Paths from UTF-8 text and back, with the bytes taken as UTF-8 through std::u8string.
 */
#include "platform/utf8_path.h"

namespace orvane::platform {

std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace orvane::platform
