/*
 * Moves an output from a temporary file to its final place. Unless a worker already wrote the
 * temporary, the constructor names one in the target's own folder. InFolder runs work with that
 * folder current, and Commit either flushes the temporary and renames it over the target or copies
 * it to standard output. On any failure, Discard removes the temporary.
 */
#include "apps/encode/output/output_target.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "apps/encode/output/temporary_names.h"
#include "apps/encode/output/standard_streams.h"
#include "platform/current_folder.h"
#include "platform/file_replace.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

constexpr char kMp3[] = ".mp3";

std::string FolderOf(const std::string& target) {
  if (IsStandardStream(target)) return StandardOutputFolder();
  // A bare target name has an empty parent, so its temporary is a bare name in the current folder.
  return platform::ToUtf8(platform::FromUtf8(target).parent_path());
}

// "" once the file's bytes are on the disk, else the reason.
std::string FlushToDisk(const std::string& name) {
  platform::HandleFile file(platform::NameCalls::kFull);
  const std::u16string wide = platform::Utf8NameToWide(name);
  if (file.Open(wide.c_str()) != 0) return "it cannot be opened to be flushed to the disk";
  if (file.Flush() != 0) return "it cannot be flushed to the disk (disk full?)";
  return {};
}

}  // namespace

OutputTarget::OutputTarget(std::string target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
  if (temporary_.empty()) {
    const fs::path folder = platform::FromUtf8(FolderOf(target_));
    // Keeping the temporary beside the target lets Commit put it in place by a rename within one
    // folder.
    temporary_ = platform::ToUtf8(folder / platform::FromUtf8(NewTemporaryName() + kMp3));
  }
}

bool OutputTarget::toStandardOutput() const { return IsStandardStream(target_); }

std::string OutputTarget::temporaryBase() const {
  const std::string name = platform::ToUtf8(platform::FromUtf8(temporary_).filename());
  // sizeof kMp3 counts the terminating zero, hence the - 1: "T.mp3" gives "T".
  return name.substr(0, name.size() - (sizeof kMp3 - 1));
}

std::string OutputTarget::InFolder(const std::function<std::string()>& work) const {
  platform::FolderChange inFolder(platform::ToUtf8(platform::FromUtf8(temporary_).parent_path()));
  if (!inFolder.ok()) return "its folder cannot be entered: " + inFolder.error();
  std::string result = work();
  // When the folder cannot be restored, work's own result is dropped in favour of this reason.
  if (!inFolder.Restore()) return "cannot return from the output's folder";
  return result;
}

std::string OutputTarget::Commit(uint64_t* bytes) {
  const fs::path temporary = platform::FromUtf8(temporary_);
  std::error_code sizeError;
  // The size is read before the temporary is renamed or removed. If it cannot be read, *bytes is
  // left as it was.
  const uintmax_t size = fs::file_size(temporary, sizeError);
  std::string why;
  if (toStandardOutput()) {
    // Only a whole file goes out; the copy is then all there is of it.
    why = CopyToStream(temporary_, stdout);
    Discard();
  } else {
    // Flushed before it takes the name, and the folder after it (in
    // ReplaceByRename): otherwise a crash soon after may find the name
    // leading to a file whose bytes never reached the disk.
    why = FlushToDisk(temporary_);
    if (why.empty()) why = platform::ReplaceByRename(temporary_, target_);
    if (!why.empty()) Discard();
  }
  if (why.empty() && !sizeError) *bytes = static_cast<uint64_t>(size);
  return why;
}

std::string OutputTarget::CommitCopyOf(const std::string& source) {
  std::error_code error;
  // overwrite_existing is used because the temporary may already exist under its chosen name.
  fs::copy_file(platform::FromUtf8(source), platform::FromUtf8(temporary_),
                fs::copy_options::overwrite_existing, error);
  if (error) {
    Discard();
    return error.message();
  }
  uint64_t bytes = 0;
  return Commit(&bytes);
}

void OutputTarget::Discard() {
  if (temporary_.empty()) return;
  std::error_code error;
  // A failure to remove the temporary is ignored; Discard reports nothing.
  fs::remove(platform::FromUtf8(temporary_), error);
}

}  // namespace orvane::encode
