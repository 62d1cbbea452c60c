// Advisory locks on an open HandleFile, so that programs that edit one
// file's tags take turns: each holds an exclusive lock from its scan to the
// end of its commit, and a reader a shared one while it reads. They bind only
// programs that ask for them (flock on POSIX; on Windows a lock on one byte
// far beyond any data, which no read or write of the file touches), so a
// player that merely reads the file is never stopped.
#pragma once

#include <cstdint>

namespace orvane::platform {

enum class FileLockMode {
  kShared,     // readers: any number at once, none while an editor holds it
  kExclusive,  // an editor: alone
};

enum class FileLockResult {
  kLocked,
  kBusy,    // another holder kept it for the whole wait
  kFailed,  // no file is open, or the file system takes no locks
};

// How long the programs wait for another program's edit before they give up
// with a message: far beyond one edit's scan and commit, short of a hang.
inline constexpr int32_t kEditorLockWaitMs = 30000;

}  // namespace orvane::platform
