// The current folder on POSIX: the previous one held open, so that fchdir
// returns to it whatever the length of its name.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/current_folder.h"

namespace orvane::platform {

class FolderChange::Saved {
 public:
  explicit Saved(int descriptor) : descriptor_(descriptor) {}
  ~Saved() { close(descriptor_); }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

size_t LongestCurrentFolderUnits() { return PATH_MAX - 1; }

FolderChange::FolderChange(const std::string& utf8Folder) {
  if (utf8Folder.empty()) return;
  const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0) {
    error_ = std::strerror(errno);
    return;
  }
  auto saved = std::make_unique<Saved>(previous);
  if (chdir(utf8Folder.c_str()) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  saved_ = std::move(saved);
}

FolderChange::~FolderChange() { Restore(); }

bool FolderChange::Restore() {
  if (!saved_) return true;
  const bool back = fchdir(saved_->descriptor()) == 0;
  saved_.reset();
  return back;
}

}  // namespace orvane::platform
