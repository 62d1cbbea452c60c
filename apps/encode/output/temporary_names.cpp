/*
 * Makes and recognizes the names of temporary outputs, ".orvane-encode-PID-N.mp3", and removes
 * those whose process has ended. NewTemporaryName uses the process id and a per-process counter.
 * IsTemporaryName also accepts the same name carrying the ID3v2 rewrite suffix, then parses the
 * text between prefix and suffix as two decimal numbers. RemoveStaleTemporaries lists one folder
 * and uses that test with the process checks to choose files to delete.
 */
#include "apps/encode/output/temporary_names.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "apps/encode/process/process.h"
#include "id3v2/handle_stream.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = ".orvane-encode-";
constexpr char kSuffix[] = ".mp3";

std::atomic<uint32_t> nextTemporary{0};

// Parses the decimal digits of text from *at up to stop; false when there are none.
bool Digits(const std::string& text, size_t* at, char stop, uint32_t* value) {
  const size_t end = text.find(stop, *at);
  if (end == std::string::npos || end == *at) return false;
  const auto [last, ec] = std::from_chars(text.data() + *at, text.data() + end, *value);
  // from_chars stops at any non-digit, such as a sign or a blank, and fails on values over the
  // uint32_t range; either makes the parse fail.
  if (ec != std::errc() || last != text.data() + end) return false;
  *at = end + 1;
  return true;
}

}  // namespace

std::string NewTemporaryName() {
  return kPrefix + std::to_string(ThisProcessId()) + "-" +
         std::to_string(nextTemporary.fetch_add(1));
}

bool IsTemporaryName(const std::string& givenName, uint32_t* pid) {
  // A temporary's ID3v2 tag that grew is written with it into a file beside
  // it, which a kill can leave: that file is the temporary's too.
  const std::u16string rewrite = id3v2::HandleStream::kRewriteSuffix;
  const std::string rewriteSuffix(rewrite.begin(), rewrite.end());
  std::string fileName = givenName;
  // The rewrite suffix is stripped first, so the rewrite's side file is recognized by the same
  // test as the temporary itself.
  if (fileName.size() > rewriteSuffix.size() &&
      fileName.compare(fileName.size() - rewriteSuffix.size(), rewriteSuffix.size(), rewriteSuffix) == 0) {
    fileName.resize(fileName.size() - rewriteSuffix.size());
  }
  const std::string prefix = kPrefix;
  const std::string suffix = kSuffix;
  // The name must be longer than prefix plus suffix, so at least one character lies between them.
  if (fileName.size() <= prefix.size() + suffix.size() ||
      fileName.compare(0, prefix.size(), prefix) != 0 ||
      fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  // Only PID-N between the two, both decimal.
  const std::string middle = fileName.substr(prefix.size(), fileName.size() - prefix.size() -
                                                                suffix.size()) + ".";
  // The appended "." gives the second number a stop: ".orvane-encode-42-7.mp3" gives middle
  // "42-7.", so pid 42, count 7, at 5 equals the size; "42-7-1." fails because "7-1" is not all
  // digits.
  size_t at = 0;
  uint32_t count = 0;
  return Digits(middle, &at, '-', pid) && Digits(middle, &at, '.', &count) && at == middle.size();
}

size_t RemoveStaleTemporaries(const std::string& folder) {
  std::error_code error;
  const fs::path root = folder.empty() ? fs::path(".") : platform::FromUtf8(folder);
  fs::directory_iterator it(root, error);
  size_t removed = 0;
  // Listing stops at the first error, and the count removed so far is returned.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    uint32_t pid = 0;
    if (!IsTemporaryName(platform::ToUtf8(it->path().filename()), &pid)) continue;
    // A temporary of this process, or of one still running, may still be in use, so it is kept.
    if (pid == ThisProcessId() || ProcessIsRunning(pid)) continue;
    std::error_code ignored;
    // Only regular files are removed; failures are ignored and not counted.
    if (it->is_regular_file(ignored) && fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

}  // namespace orvane::encode
