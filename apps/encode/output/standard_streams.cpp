/*
 * Moves standard input and standard output through temporary files so that code taking paths can
 * use them. Create copies a stream in 64 KiB blocks into a new file in the temporary folder, named
 * from the process id and a per-process counter, and the SpooledInput destructor deletes that
 * file. CopyToStream copies a finished file to a stream and flushes it. Both return failures as
 * text, with the current errno message added by Reason.
 */
#include "apps/encode/output/standard_streams.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "apps/encode/process/interrupt.h"
#include "apps/encode/process/process.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCopyBytes = size_t{1} << 16;

// Counter that keeps spool names apart within one process; the process id in the name keeps
// processes apart.
std::atomic<uint32_t> nextSpool{0};

std::string Reason(const char* what) {
  return std::string(what) + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
}

}  // namespace

bool IsStandardStream(const std::string& name) { return name == kStandardStream; }

std::string StandardOutputFolder() {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  // Falls back to the current folder when the system gives no temporary folder.
  return error ? std::string(".") : platform::ToUtf8(folder);
}

std::unique_ptr<SpooledInput> SpooledInput::Create(std::FILE* in, std::string* problem) {
  const fs::path path = platform::FromUtf8(StandardOutputFolder()) /
                        ("orvane-encode-input-" + std::to_string(ThisProcessId()) + "-" +
                         std::to_string(nextSpool.fetch_add(1)));
  // The object exists before its file is opened, so every early return below destroys it and so
  // removes a partly written file.
  std::unique_ptr<SpooledInput> spooled(new SpooledInput(platform::ToUtf8(path)));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    *problem = "cannot make a temporary file for standard input in " + StandardOutputFolder();
    return nullptr;
  }
  std::vector<char> buffer(kCopyBytes);
  // Cleared so that Reason reports only an errno set while reading, not one left from earlier
  // calls.
  errno = 0;
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (Interrupted()) {
      *problem = "interrupted";
      return nullptr;
    }
    if (got != 0) out.write(buffer.data(), static_cast<std::streamsize>(got));
    if (!out) {
      *problem = "standard input could not be stored in " + StandardOutputFolder() + " (disk full?)";
      return nullptr;
    }
    // A short read means end of stream or a read error; ferror below tells the two apart.
    if (got < buffer.size()) break;
  }
  if (std::ferror(in)) {
    *problem = Reason("reading standard input failed");
    return nullptr;
  }
  // Closing flushes the buffered tail, so a full disk may show only here and not during the loop.
  out.close();
  if (!out) {
    *problem = "standard input could not be stored in " + StandardOutputFolder() + " (disk full?)";
    return nullptr;
  }
  return spooled;
}

SpooledInput::~SpooledInput() {
  std::error_code error;
  fs::remove(platform::FromUtf8(path_), error);
}

std::string CopyToStream(const std::string& utf8Path, std::FILE* out) {
  std::ifstream in(platform::FromUtf8(utf8Path), std::ios::binary);
  if (!in.is_open()) return "the finished file could not be read back";
  std::vector<char> buffer(kCopyBytes);
  errno = 0;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got != 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
      return Reason("standard output took only part of the file");
    }
  }
  // The loop ends on any failed read; only a reached end of file counts as a complete read.
  if (!in.eof()) return "the finished file could not be read back";
  if (std::fflush(out) != 0) return Reason("standard output took only part of the file");
  return {};
}

}  // namespace orvane::encode
