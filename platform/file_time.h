// When a file was last written, to the system's full precision: the C++
// library's clock on Windows (mingw) keeps whole seconds only, so an output
// written within the second of its input would not look newer than it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace orvane::platform {

// The time the file that utf8Path names was last written, counted from an
// epoch that is the same for every file on this system (not a calendar
// date); none when the file cannot be looked at.
std::optional<std::chrono::nanoseconds> LastWriteTime(const std::string& utf8Path);

}  // namespace orvane::platform
