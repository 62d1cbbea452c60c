// orvane-tags: look at, set and strip the tags at the end of a file, and
// write ReplayGain items measured from the audio.
//
//   orvane-tags show [--json] FILE
//   orvane-tags set FILE NAME=VALUE... [--id3v1]
//   orvane-tags strip FILE
//   orvane-tags gain FILE... [--album]
#pragma once

#include <string>
#include <vector>

#include "apps/tags_tool/program/exit_status.h"

namespace orvane::tags_tool {

// Runs the tool on args (program name first, all UTF-8). Puts what belongs on
// standard output into *out and, on failure, one line saying what and why
// into *err. Returns the exit status. Throws std::bad_alloc.
int RunTagsTool(const std::vector<std::string>& args, std::string* out, std::string* err);

}  // namespace orvane::tags_tool
