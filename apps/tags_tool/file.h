// Opening a file for orvane-tags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle_file.h"

namespace orvane::tags_tool {

// Opens the file that the UTF-8 path names (file made with NameCalls::kFull,
// so that any name the system holds opens), read-write when writing is
// wanted, and takes its advisory lock for as long as file stays open:
// exclusive for writing, so that another program's edit of the same file
// waits for this one's scan and commit, else shared. Waits up to waitMs for
// another holder. Empty on success, else the reason, naming the file.
std::string OpenTagFile(platform::HandleFile* file, const std::string& path, bool forWriting,
                        int32_t waitMs = platform::kEditorLockWaitMs);

}  // namespace orvane::tags_tool
