#include "apps/encode/track_item.h"

#include "platform/utf8_name.h"
#include "tags/file_tags.h"

namespace orvane::encode {

bool DropTrackItem(const std::string& utf8Path) {
  const std::u16string path = platform::Utf8NameToWide(utf8Path);
  tags::FileTags file(path.c_str(), true);
  if (file.IndexOf(u"Track") < 0) return true;
  if (file.Drop(u"Track") != 0) return false;
  return file.Commit(false) == 0;
}

}  // namespace orvane::encode
