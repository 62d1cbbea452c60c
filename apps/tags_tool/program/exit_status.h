// The exit statuses of orvane-tags.
#pragma once

namespace orvane::tags_tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the file cannot be opened, or the operation failed
inline constexpr int kExitUsage = 2;

}  // namespace orvane::tags_tool
