// The command line of orvane-encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::host {

inline constexpr size_t kDefaultChunkBytes = 8192;
inline constexpr size_t kMaxChunkBytes = size_t{16} << 20;

struct EncodeOptions {
  std::vector<std::string> inputs;
  std::string output;      // -o: a base name, or a folder; "" when not given
  std::string pluginPath;  // --plugin; "" means beside the executable
  size_t chunkBytes = kDefaultChunkBytes;
  bool quiet = false;
  bool help = false;
  bool version = false;
  bool listQualities = false;
  bool configure = false;
  std::optional<int32_t> setQuality;

  bool noTags = false;
  std::optional<std::string> title, artist, album, genre, year, comment;
  int32_t track = 0;

  // Whether anything is to be done besides encoding inputs.
  bool HasAction() const { return version || listQualities || configure || setQuality.has_value(); }
};

// Parses the arguments after the program name. Returns "" and fills
// *options, or a one-line usage error (the caller exits with 2).
std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options);

// The --help text.
const char* UsageText();

}  // namespace orvane::host
