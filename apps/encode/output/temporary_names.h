// The names of the temporaries that outputs are written under in their
// target's folder (output_target.h), and the clean-up of those that killed
// runs left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::encode {

// A new temporary's bare name, without ".mp3": ".orvane-encode-PID-N", N
// counting this process's temporaries.
std::string NewTemporaryName();

// True when fileName (a name without its folder) is one of this program's
// temporaries, or the file beside one that its ID3v2 rewrite writes
// (HandleStream); *pid is the process that made it.
bool IsTemporaryName(const std::string& fileName, uint32_t* pid);

// Removes from folder (UTF-8; "" is the current folder) the temporaries
// whose process no longer runs: what a killed run left. The count removed.
size_t RemoveStaleTemporaries(const std::string& folder);

}  // namespace orvane::encode
