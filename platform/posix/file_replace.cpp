#include "platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/utf8_path.h"

namespace orvane::platform {

std::string ReplaceByRename(const std::string& from, const std::string& to) {
  const std::filesystem::path target = FromUtf8(to);
  if (std::rename(FromUtf8(from).c_str(), target.c_str()) != 0) return std::strerror(errno);
  // The rename is in the folder's data: until that is on the disk, a crash
  // may bring the old entry back, or none.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "its folder cannot be flushed: " + std::string(std::strerror(errno));
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems take no fsync of a folder (EINVAL): the rename stands.
  const bool flushed = rc == 0 || errno == EINVAL;
  const std::string why = flushed ? "" : "its folder cannot be flushed: " + std::string(std::strerror(errno));
  ::close(fd);
  return why;
}

}  // namespace orvane::platform
