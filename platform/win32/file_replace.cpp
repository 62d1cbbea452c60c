#include "platform/file_replace.h"

#include <string>

#include "platform/utf8_name.h"
#include <windows.h>

namespace orvane::platform {

std::string ReplaceByRename(const std::string& from, const std::string& to) {
  const std::u16string source = Utf8NameToWide(from);
  const std::u16string target = Utf8NameToWide(to);
  // The caller chose to replace the file: a read-only attribute, which
  // would make the move fail, goes with it.
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(target.c_str()));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(reinterpret_cast<const wchar_t*>(target.c_str()),
                       attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  // Write-through: the call returns once the move is on the disk.
  if (MoveFileExW(reinterpret_cast<const wchar_t*>(source.c_str()),
                  reinterpret_cast<const wchar_t*>(target.c_str()),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::string();
  }
  return "the system refused to rename it (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace orvane::platform
