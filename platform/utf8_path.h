// File-system paths to and from the UTF-8 strings the program passes around,
// so that non-ASCII names survive on both systems.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::platform {

// The path that the UTF-8 text names.
std::filesystem::path FromUtf8(const std::string& text);

// The path as UTF-8 text.
std::string ToUtf8(const std::filesystem::path& path);

}  // namespace orvane::platform
