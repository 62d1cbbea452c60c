// "-" as a name: standard input as the input, standard output as the
// output. The plug-in and the audio readers take paths, so each stream
// passes through a temporary file: the input is copied whole before it is
// read (a stream whose header gives no length is read to its end, and every
// format the readers know works from a pipe), the finished MP3 is copied out
// once it is whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace orvane::encode {

inline constexpr char kStandardStream[] = "-";
// How summaries name standard output.
inline constexpr char kStandardOutputName[] = "(standard output)";

// True when name is "-".
bool IsStandardStream(const std::string& name);

// The folder (UTF-8) where the output for standard output is staged: the
// system's temporary folder.
std::string StandardOutputFolder();

// Standard input copied into a temporary file, removed when this dies.
class SpooledInput {
 public:
  // Copies in to its end into a new file in the temporary folder. Null with
  // the reason in *error when that cannot be done (a full disk, a read
  // error, an interrupt); nothing is left behind then.
  static std::unique_ptr<SpooledInput> Create(std::FILE* in, std::string* problem);
  ~SpooledInput();
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;

  // The file's name, UTF-8.
  const std::string& path() const { return path_; }

 private:
  explicit SpooledInput(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Copies the whole file at utf8Path to out and flushes it. "" or the reason.
std::string CopyToStream(const std::string& utf8Path, std::FILE* out);

}  // namespace orvane::encode
