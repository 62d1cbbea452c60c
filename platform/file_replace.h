// Putting a finished file in another's place so that the name leads to the
// old file or to the whole new one at every moment, a crash included.
#pragma once

#include <string>

namespace orvane::platform {

// Renames the file `from` over `to` (full UTF-8 names in one folder). The
// caller has flushed `from` (HandleFile::Flush). POSIX: rename, then the
// folder is flushed so that the new entry is on the disk; Windows: MoveFileEx
// replacing the existing file, with write-through. "" when done, else the
// system's reason; then `to` is as it was and `from` is still there.
std::string ReplaceByRename(const std::string& from, const std::string& to);

}  // namespace orvane::platform
