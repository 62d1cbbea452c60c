#include "apps/encode/track_item.h"

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tags/file_tags.h"

namespace orvane::encode {

bool DropTrackItem(const std::string& utf8Path) {
  const std::u16string path = platform::Utf8NameToWide(utf8Path);
  platform::HandleFile file;
  if (file.Open(path.c_str()) != 0) return false;
  // From the scan to the commit no other editor's change may come between. A
  // file system that takes no locks is edited unlocked.
  if (file.Lock(platform::FileLockMode::kExclusive, platform::kEditorLockWaitMs) ==
      platform::FileLockResult::kBusy) {
    return false;
  }
  tags::FileTags tags(&file, true);
  if (tags.IndexOf(u"Track") < 0) return true;
  if (tags.Drop(u"Track") != 0) return false;
  return tags.Commit(false) == 0;
}

}  // namespace orvane::encode
