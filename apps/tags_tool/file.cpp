/*
 * Opens and locks a file for orvane-tags and returns "" or a message that names the file; the
 * read-only check, the lock and the size check each stop the opening with their own wording.
 */
#include "apps/tags_tool/file.h"

#include "platform/utf8_name.h"

namespace orvane::tags_tool {
namespace {

std::string WaitText(int32_t waitMs) {
  // 2500 ms prints "2 s", because the division truncates; 500 prints "500 ms".
  return waitMs >= 1000 ? std::to_string(waitMs / 1000) + " s" : std::to_string(waitMs) + " ms";
}

}  // namespace

std::string OpenTagFile(platform::HandleFile* file, const std::string& path, bool forWriting,
                        int32_t waitMs) {
  const std::u16string wide = platform::Utf8NameToWide(path);
  if (file->Open(wide.c_str()) != 0) {
    return "cannot open '" + path + "': no such file, not readable, or a directory";
  }
  // A file that opened only for reading is refused for writing before any lock is taken.
  if (forWriting && file->readOnly() != 0) {
    return "cannot change '" + path + "': it can only be opened for reading";
  }
  // Before anything is read: another program's edit ends first. A file
  // system that takes no locks is used as before, unlocked.
  const platform::FileLockMode mode =
      forWriting ? platform::FileLockMode::kExclusive : platform::FileLockMode::kShared;
  if (file->Lock(mode, waitMs) == platform::FileLockResult::kBusy) {
    // On busy, the file is closed so that no handle stays open behind the error.
    file->Close();
    return "cannot " + std::string(forWriting ? "change" : "read") + " the tags of '" + path +
           "': another program has held them for longer than " + WaitText(waitMs) +
           (forWriting ? "; nothing was changed" : "");
  }
  // A negative size is taken to mean 2 GiB or more.
  if (file->Size() < 0) {
    return "cannot handle '" + path + "': files of 2 GiB or more are not supported";
  }
  return std::string();
}

}  // namespace orvane::tags_tool
