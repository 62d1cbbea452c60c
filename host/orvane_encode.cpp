// orvane-encode: our stand-in for the player. Loads the MP3 plug-in and drives
// it as the player does, to turn WAV files into tagged MP3 files.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/encode_options.h"
#include "host/encode_outputs.h"
#include "host/encode_plugin.h"
#include "host/encode_quality.h"
#include "host/encode_run.h"
#include "platform/args.h"
#include "platform/plugin_host.h"
#include "plugin/track_info.h"

namespace orvane::host {
namespace {

// Exit statuses: 0 when every requested step worked, 1 when a step or an input failed, and 2 when
// the command line was rejected before anything ran.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Error(const std::string& message) {
  std::fprintf(stderr, "orvane-encode: %s\n", message.c_str());
}

// Reports the problem with a pointer to --help on stderr and returns the usage status, so a caller
// can return it directly.
int UsageError(const std::string& message) {
  Error(message);
  std::fputs("Try 'orvane-encode --help'.\n", stderr);
  return kExitUsage;
}

// An option that was not given becomes a null pointer. The pointer is valid only while the
// optional it points into is alive and unchanged.
const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// Loads the plug-in once, on first need.
class PluginSlot {
 public:
  explicit PluginSlot(std::string path) : path_(std::move(path)) {}
  // tried_ stops a failed load from being attempted again and its error printed again; later calls
  // then return null.
  LoadedPlugin* Get() {
    if (!plugin_ && !tried_) {
      tried_ = true;
      std::string error;
      plugin_ = LoadedPlugin::Load(path_, &error);
      if (!plugin_) Error(error);
    }
    return plugin_.get();
  }

 private:
  std::string path_;
  bool tried_ = false;
  std::unique_ptr<LoadedPlugin> plugin_;
};

// The steps run in a fixed order: options, output names, the quality store, the dialog, the
// version, the listing, then encoding. A failed dialog or input only sets the status to 1 and the
// later steps still run, while the other failures return at once.
int Run(const std::vector<std::string>& args) {
  EncodeOptions options;
  // args[0] is the program name and is dropped; an empty vector gives an empty rest.
  const std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  std::string problem = ParseOptions(rest, &options);
  if (!problem.empty()) return UsageError(problem);
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  std::vector<std::string> bases;
  // The loop below pairs bases[i] with inputs[i], so it relies on one base per input whenever no
  // problem is returned.
  problem = PlanOutputs(options.inputs, options.output, &bases);
  if (!problem.empty()) return UsageError(problem);

  // Nothing is loaded here. A run that only stores a quality, lists or shows help never loads the
  // plug-in.
  PluginSlot plugin(options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath);
  int status = kExitOk;

  // The new row is stored before the dialog, the listing and the encoding, so all of them see it.
  if (options.setQuality) {
    const int32_t row = *options.setQuality;
    if (!StoreQualityRow(row)) {
      Error("the quality choice could not be stored");
      return kExitFailed;
    }
    if (!options.quiet) {
      std::printf("quality set to row %d: %s\n", static_cast<int>(row),
                  QualityRowText(row).c_str());
    }
  }

  if (options.configure) {
    LoadedPlugin* loaded = plugin.Get();
    if (loaded == nullptr) return kExitFailed;
    platform::OwnerWindow owner;
    const int32_t result = loaded->configure()(loaded->instance(), owner.handle());
    const int32_t row = StoredQualityRow();
    std::printf("Configure returned %d\nquality in force: row %d, %s\n", static_cast<int>(result),
                static_cast<int>(row), QualityRowText(row).c_str());
    // Only -1 from Configure counts as a failure; any other value is just printed.
    if (result == -1) {
      Error("the configuration dialog could not be shown (it needs a terminal or a display)");
      status = kExitFailed;
    }
  }

  if (options.version) {
    LoadedPlugin* loaded = plugin.Get();
    if (loaded == nullptr) return kExitFailed;
    const char* version = loaded->api().queryEncoder();
    if (version == nullptr) {
      Error("the plug-in cannot load the encoder library (is it installed beside the plug-in?)");
      return kExitFailed;
    }
    std::printf("%s\n", version);
  }

  if (options.listQualities) std::fputs(QualityListing(StoredQualityRow()).c_str(), stdout);

  // With no inputs, the status reflects only the dialog step.
  if (options.inputs.empty()) return status;
  LoadedPlugin* loaded = plugin.Get();
  if (loaded == nullptr) return kExitFailed;

  // The host owns the record and its texts until Close returns.
  TrackInfo track{};
  track.trackNumber = options.track;
  track.title = TextOrNull(options.title);
  track.artist = TextOrNull(options.artist);
  track.album = TextOrNull(options.album);
  track.genre = TextOrNull(options.genre);
  track.year = TextOrNull(options.year);
  track.comment = TextOrNull(options.comment);

  // Progress goes to stderr only when stderr is a terminal and the run is not quiet, so redirected
  // output carries no progress lines.
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    EncodeJob job;
    job.input = options.inputs[i];
    job.outputBase = bases[i];
    // One record, whose texts live in options, serves every input. With noTags set, null is passed
    // instead.
    job.track = options.noTags ? nullptr : &track;
    job.chunkBytes = options.chunkBytes;
    job.progressOut = showProgress ? stderr : nullptr;
    const EncodeResult result = EncodeFile(loaded->api(), job);
    // A failed input is reported and skipped, the remaining inputs are still encoded, and the exit
    // status becomes 1.
    if (!result.ok) {
      Error(result.error);
      status = kExitFailed;
      continue;
    }
    if (!options.quiet) {
      std::printf("%s -> %s (%llu samples, %u Hz, %s)\n", job.input.c_str(),
                  result.outputPath.c_str(), static_cast<unsigned long long>(result.frames),
                  static_cast<unsigned>(result.sampleRate),
                  result.channels == 1 ? "mono" : "stereo");
      // stdout is flushed after each file, so every summary is out before the next file's errors
      // reach stderr.
      std::fflush(stdout);
    }
  }
  return status;
}

}  // namespace
}  // namespace orvane::host

int main(int argc, char** argv) {
  // The console object lives for the whole run, and any exception that escapes Run becomes a
  // message and exit status 1.
  try {
    orvane::platform::Utf8Console console;
    return orvane::host::Run(orvane::platform::Utf8Arguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-encode: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane-encode: internal error\n");
  }
  return 1;
}
