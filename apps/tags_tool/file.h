// Opening a file for orvane-tags.
#pragma once

#include <string>

#include "platform/handle_file.h"

namespace orvane::tags_tool {

// Opens the file that the UTF-8 path names, read-write when writing is
// wanted. Empty on success, else the reason, naming the file.
std::string OpenTagFile(platform::HandleFile* file, const std::string& path, bool forWriting);

}  // namespace orvane::tags_tool
