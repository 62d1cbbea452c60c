// Outputs written under a temporary name in their target's folder and
// renamed over the target only once they are whole: an interrupted, failed
// or killed run leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::encode {

// The name (without ".mp3", which the plug-in adds) under which the output
// for target (UTF-8) is written: ".orvane-encode-PID-N" in target's folder,
// N counting this process's temporaries.
std::string TemporaryBase(const std::string& target);

// True when fileName (a name without its folder) is one of this program's
// temporaries; *pid is the process that made it.
bool IsTemporaryName(const std::string& fileName, uint32_t* pid);

// Removes from folder (UTF-8; "" is the current folder) the temporaries
// whose process no longer runs: what a killed run left. The count removed.
size_t RemoveStaleTemporaries(const std::string& folder);

// Copies source to target (both UTF-8) through a temporary in target's
// folder, so that a copy cut short never takes target's place. "" or the
// reason; on failure the target is untouched and no temporary stays.
std::string CopyThroughTemporary(const std::string& source, const std::string& target);

// Renames temporary over target (both UTF-8, in one folder), replacing a
// file that is there. "" or the reason; on failure the target is untouched.
std::string ReplaceWithTemporary(const std::string& temporary, const std::string& target);

}  // namespace orvane::encode
