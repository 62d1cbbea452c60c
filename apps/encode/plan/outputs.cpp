/*
 * Resolves the output file of each input from -o, readies the folders, and gives reasons to keep
 * or refuse existing outputs. PlanOutputs turns inputs into full targets ending in ".mp3", or "-"
 * for standard output. PrepareTargets checks each target and its folder, may create folders, and
 * when change is set removes stale temporaries from each one. ExistingReason and ReadOnlyRefusal
 * give per-target reasons not to write. OutputIsInput finds a target that is its own input.
 */
#include "apps/encode/plan/outputs.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "apps/encode/output/temporary_names.h"
#include "apps/encode/output/standard_streams.h"
#include "platform/file_time.h"
#include "platform/utf8_path.h"

namespace orvane::encode {

bool HasMp3Extension(const std::string& name) {
  // Compares the last four bytes case-insensitively in ASCII, so "A.MP3" counts.
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : tail) folded += lower(c);
  return folded == ".mp3";
}

namespace {

namespace fs = std::filesystem;

bool EndsWithSeparator(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  return last == '/' || (last == '\\' && fs::path::preferred_separator == '\\');
}

// The folder a target is in, "" for the current one.
fs::path FolderOf(const std::string& target) { return platform::FromUtf8(target).parent_path(); }

}  // namespace

std::string DefaultOutputBase(const std::string& input) {
  fs::path path = platform::FromUtf8(input);
  path.replace_extension();
  return platform::ToUtf8(path);
}

bool NamesFolder(const std::string& output) {
  std::error_code error;
  return !output.empty() &&
         (EndsWithSeparator(output) || fs::is_directory(platform::FromUtf8(output), error));
}

std::string PlanOutputs(const std::vector<std::string>& inputs, const std::string& output,
                        bool exact, std::vector<std::string>* targets) {
  targets->clear();
  // Several inputs make -o a folder (made when missing), unless it names an
  // MP3 file or standard output, which take one.
  const bool toFolder = NamesFolder(output) || (inputs.size() > 1 && !output.empty() &&
                                                !HasMp3Extension(output) && !IsStandardStream(output));
  // With two inputs, "-o out" becomes a folder, while "-o out.mp3" or "-o -" names one output and
  // is refused here.
  if (!output.empty() && !toFolder && inputs.size() > 1) {
    return "-o names one output, but " + std::to_string(inputs.size()) +
           " inputs were given (name a folder, without .mp3, for several inputs)";
  }
  std::set<fs::path> seen;
  for (const std::string& input : inputs) {
    std::string target;
    // "-" passes through unchanged; the check above lets only one input reach it.
    if (IsStandardStream(output)) {
      target = output;
    } else if (output.empty()) {
      target = DefaultOutputBase(input) + ".mp3";
    } else if (toFolder) {
      target = platform::ToUtf8(platform::FromUtf8(output) /
                                platform::FromUtf8(input).filename().replace_extension(".mp3"));
    } else if (exact || HasMp3Extension(output)) {
      if (HasMp3Extension(output) &&
          (output.size() == 4 || EndsWithSeparator(output.substr(0, output.size() - 4)))) {
        return "the output " + output + " has no name before its \".mp3\"";
      }
      target = output;
    } else {
      target = output + ".mp3";
    }
    // Compared as written; the lexical form catches "a/./x" beside "a/x".
    if (!seen.insert(platform::FromUtf8(target).lexically_normal()).second) {
      return "two inputs would both be written to " + target;
    }
    targets->push_back(std::move(target));
  }
  return {};
}

std::string PrepareTargets(const std::vector<std::string>& targets, bool createFolders,
                           bool change) {
  std::set<fs::path> folders;
  for (const std::string& target : targets) {
    if (IsStandardStream(target)) {
      // Standard output is staged in the temporary folder, so that folder is included for
      // stale-temporary removal.
      folders.insert(platform::FromUtf8(StandardOutputFolder()));
      continue;
    }
    std::error_code error;
    // An error from status leaves the type none or not_found, and such a target is treated as a
    // new file.
    const fs::file_type type = fs::status(platform::FromUtf8(target), error).type();
    if (type == fs::file_type::directory) {
      return target + " is a folder; the output must be a file (or end the name with / to "
                      "write into that folder)";
    }
    // A FIFO would take the renamed file's place only after a reader that
    // never comes; a device would be replaced by a file. Neither is a
    // file to write.
    if (type != fs::file_type::not_found && type != fs::file_type::none &&
        type != fs::file_type::regular) {
      return target + " is not a regular file (a FIFO, a device or a socket); name a file, or - "
                      "for standard output";
    }
    const fs::path folder = FolderOf(target);
    // Each folder is checked once; an empty folder is the current one and needs no check.
    if (!folders.insert(folder).second || folder.empty()) continue;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) {
      if (!createFolders) {
        return "the folder " + platform::ToUtf8(folder) + " for " + target +
               " does not exist (with -o FOLDER/ it is created)";
      }
      // Without change, a missing folder that may be created is accepted but not made.
      if (!change) continue;
      fs::create_directories(folder, error);
      if (error) return "the folder " + platform::ToUtf8(folder) + " cannot be made: " + error.message();
    } else if (status.type() != fs::file_type::directory) {
      return platform::ToUtf8(folder) + " is not a folder, so " + target + " cannot be written";
    }
  }
  if (!change) return {};
  // Stale temporaries are removed only when the disk may change, once per collected folder.
  for (const fs::path& folder : folders) RemoveStaleTemporaries(platform::ToUtf8(folder));
  return {};
}

std::string ExistingReason(const std::string& input, const std::string& target,
                           ExistingOutput policy, bool* refused) {
  *refused = false;
  // Overwriting, and writing to standard output, never meet an existing file.
  if (policy == ExistingOutput::kOverwrite || IsStandardStream(target)) return {};
  const std::optional<std::chrono::nanoseconds> written = platform::LastWriteTime(target);
  // No readable time means no file to protect, so it is encoded.
  if (!written) return {};  // not there (or not readable): encode
  if (policy == ExistingOutput::kRefuse) {
    *refused = true;
    return target + " exists (--no-clobber)";
  }
  const std::optional<std::chrono::nanoseconds> read = platform::LastWriteTime(input);
  // Under any policy other than overwrite and refuse, the output is kept only when strictly newer
  // than the input; equal times, or an input time that cannot be read, lead to encoding.
  if (read && *written > *read) return target + " exists and is newer than the input";
  return {};
}

std::string ReadOnlyRefusal(const std::string& target, bool force) {
  if (force || IsStandardStream(target)) return {};
  std::error_code error;
  const fs::file_status status = fs::status(platform::FromUtf8(target), error);
  // A missing target, or one that is not a regular file, gives no read-only refusal.
  if (error || !fs::is_regular_file(status)) return {};
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Only permission bits count: any write bit for owner, group or others makes it writable here.
  if ((status.permissions() & kWrite) != fs::perms::none) return {};
  return target + " is read-only and is not replaced (--force replaces it)";
}

bool OutputIsInput(const std::string& input, const std::string& target) {
  std::error_code error;
  // equivalent fails with an error when either file is missing, which gives false.
  return fs::equivalent(platform::FromUtf8(input), platform::FromUtf8(target), error) && !error;
}

}  // namespace orvane::encode
