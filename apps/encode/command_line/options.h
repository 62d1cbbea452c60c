// The command line of orvane-encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/encode/plan/settings.h"

namespace orvane::encode {

inline constexpr size_t kDefaultChunkBytes = 8192;
inline constexpr size_t kMaxChunkBytes = size_t{16} << 20;
inline constexpr int kMaxJobs = 64;

struct EncodeOptions {
  std::vector<std::string> inputs;
  // -o, or a second name that is not an input (lame's form): the output's
  // name, or a folder; "" when not given.
  std::string output;
  // The output was lame's second name: written under exactly that name.
  bool outputExact = false;
  std::string pluginPath;  // --plugin; "" means beside the executable
  size_t chunkBytes = kDefaultChunkBytes;
  int jobs = 0;  // -j; 0: as many as the machine has cores
  bool quiet = false;
  bool skipExisting = false;  // --skip-existing
  bool noClobber = false;     // --no-clobber
  bool force = false;         // --force: replace a read-only output too
  bool verify = false;        // --verify: decode each finished file and check it
  bool dither = false;        // --dither
  bool allowLossy = false;    // --allow-lossy
  bool allowDamaged = false;  // --allow-damaged
  bool noDownmix = false;     // --no-downmix
  std::string logFile;        // --log FILE; "" for none
  // --name-format: outputs named from their tags under the output folder;
  // "" keeps the inputs' names.
  std::string nameFormat;
  bool dryRun = false;  // --dry-run: the plan shown, nothing written
  // One line each for standard error: lame options taken in our own sense.
  std::vector<std::string> notes;  bool help = false;
  bool version = false;
  bool listQualities = false;
  bool configure = false;
  bool worker = false;  // --worker: serve a parent orvane-encode (internal)
  std::optional<int32_t> setQuality;
  // The row for this run only (-V, -b, --preset, --quality); none: the
  // stored choice.
  std::optional<int32_t> runQuality;

  bool noTags = false;
  TagTexts texts;
  ReplayGainMode replayGain = ReplayGainMode::kOff;  // --replaygain track|album

  // Whether anything is to be done besides encoding inputs.
  bool HasAction() const { return version || listQualities || configure || setQuality.has_value(); }
  // Whether any tag text or number was given: only then is a tag written.
  bool HasTags() const { return texts.Any(); }
};

// Parses the arguments after the program name. Returns "" and fills
// *options, or a one-line usage error (the caller exits with 2).
std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options);

// The genre text for --genre and --tg: a number 0-147 becomes its ID3v1
// name, a name of that list (any case) its own spelling, any other text
// stays. "" or a usage error (a number beyond the list).
std::string GenreText(const std::string& value, std::string* text);

}  // namespace orvane::encode
