// The current folder on Windows, by its UTF-16 name.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/current_folder.h"
#include "platform/utf8_path.h"

namespace orvane::platform {

class FolderChange::Saved {
 public:
  explicit Saved(std::vector<wchar_t> name) : name_(std::move(name)) {}
  const wchar_t* name() const { return name_.data(); }

 private:
  std::vector<wchar_t> name_;
};

namespace {

std::string SystemReason(DWORD code) {
  return "system error " + std::to_string(code);
}

}  // namespace

// Room is left for the separator that Windows adds and the terminator.
size_t LongestCurrentFolderUnits() { return MAX_PATH - 2; }

FolderChange::FolderChange(const std::string& utf8Folder) {
  if (utf8Folder.empty()) return;
  // A longer current folder is refused by Windows, and wine takes it but
  // then cannot name it: relative names would go astray.
  const DWORD full = GetFullPathNameW(FromUtf8(utf8Folder).c_str(), 0, nullptr, nullptr);
  if (full == 0 || full - 1 > LongestCurrentFolderUnits()) {
    error_ = "its path is longer than the " + std::to_string(LongestCurrentFolderUnits()) +
             " characters Windows takes for a current folder";
    return;
  }
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> previous(length + 1, L'\0');
  if (length == 0 || GetCurrentDirectoryW(length + 1, previous.data()) == 0) {
    error_ = SystemReason(GetLastError());
    return;
  }
  if (!SetCurrentDirectoryW(FromUtf8(utf8Folder).c_str())) {
    error_ = SystemReason(GetLastError());
    return;
  }
  saved_ = std::make_unique<Saved>(std::move(previous));
}

FolderChange::~FolderChange() { Restore(); }

bool FolderChange::Restore() {
  if (!saved_) return true;
  const bool back = SetCurrentDirectoryW(saved_->name()) != 0;
  saved_.reset();
  return back;
}

}  // namespace orvane::platform
