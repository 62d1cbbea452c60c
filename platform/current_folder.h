// The process's current folder, changed for a while: a program hands the
// plug-in (whose paths are short, in the ANSI code page) a name relative to
// the folder it writes into, so that any folder the file system holds works.
// Implemented in posix/current_folder.cpp and win32/current_folder.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace orvane::platform {

// The longest folder name, in UTF-16 units and whole, that this system lets
// be the current folder: Windows stops short of its path limit, POSIX takes
// any path it can open.
size_t LongestCurrentFolderUnits();

// While it lives (or until Restore), folder is the process's current
// folder; the previous one is put back after, even when it has no name that
// fits a path buffer. Process-wide: only for a thread that no other thread
// races with relative names.
class FolderChange {
 public:
  // Enters utf8Folder ("" stays where it is). ok() is false, with the
  // system's reason in error(), when it cannot be entered; then nothing
  // changed.
  explicit FolderChange(const std::string& utf8Folder);
  ~FolderChange();
  FolderChange(const FolderChange&) = delete;
  FolderChange& operator=(const FolderChange&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Goes back to the previous folder now; false when the system refused
  // (the process then stays in folder). Does nothing the second time.
  bool Restore();

  // The system's part: the previous folder, kept in whatever form returns
  // to it.
  class Saved;

 private:
  std::unique_ptr<Saved> saved_;
  std::string error_;
};

}  // namespace orvane::platform
