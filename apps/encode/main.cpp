// orvane-encode: our stand-in for the player. Loads the MP3 plug-in and drives
// it as the player does, to turn audio files into MP3 files.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/encode/batch.h"
#include "apps/encode/interrupt.h"
#include "apps/encode/options.h"
#include "apps/encode/outputs.h"
#include "apps/encode/plugin.h"
#include "apps/encode/quality.h"
#include "apps/encode/report.h"
#include "apps/encode/tag_output.h"
#include "audio/input.h"
#include "platform/args.h"
#include "platform/plugin_host.h"
#include "win32compat/owner_window.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Error(const std::string& message) {
  std::fprintf(stderr, "orvane-encode: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
  Error(message);
  std::fputs("Try 'orvane-encode --help'.\n", stderr);
  return kExitUsage;
}

// Loads the plug-in once, on first need.
class PluginSlot {
 public:
  explicit PluginSlot(std::string path) : path_(std::move(path)) {}
  LoadedPlugin* Get() {
    if (!plugin_ && !tried_) {
      tried_ = true;
      std::string error;
      plugin_ = LoadedPlugin::Load(path_, &error);
      if (!plugin_) Error(error);
    }
    return plugin_.get();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool tried_ = false;
  std::unique_ptr<LoadedPlugin> plugin_;
};

int Workers(const EncodeOptions& options) {
  int jobs = options.jobs;
  if (jobs == 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    jobs = cores == 0 ? 1 : static_cast<int>(cores > kMaxJobs ? kMaxJobs : cores);
  }
  return options.inputs.size() < static_cast<size_t>(jobs) ? static_cast<int>(options.inputs.size())
                                                           : jobs;
}

// Each input's length in seconds, for the progress line; 0 when unknown.
std::vector<double> Lengths(const std::vector<std::string>& inputs) {
  std::vector<double> seconds;
  for (const std::string& input : inputs) {
    std::string ignored;
    const std::unique_ptr<audio::InputAudio> opened = audio::InputAudio::Open(input, &ignored);
    const double length = opened && opened->format().sampleRate != 0
                              ? static_cast<double>(opened->format().frames) /
                                    opened->format().sampleRate
                              : 0.0;
    seconds.push_back(length);
  }
  return seconds;
}

int Run(const std::vector<std::string>& args) {
  EncodeOptions options;
  std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  TagOutput tagOutput;
  std::string problem = TakeTagOutputOptions(&rest, &tagOutput);
  if (problem.empty()) problem = ParseOptions(rest, &options);
  if (!problem.empty()) return UsageError(problem);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.worker) return RunWorker();
  std::vector<std::string> bases;
  problem = PlanOutputs(options.inputs, options.output, &bases);
  if (!problem.empty()) return UsageError(problem);

  PluginSlot plugin(options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath);
  int status = kExitOk;

  if (options.setQuality) {
    const int32_t row = *options.setQuality;
    if (!StoreQualityRow(row)) {
      Error("the quality choice could not be stored");
      return kExitFailed;
    }
    if (!options.quiet) {
      std::printf("quality set to %s, as lame %s\n", QualityRowName(row).c_str(),
                  LameEquivalent(row).c_str());
    }
  }

  if (options.configure) {
    LoadedPlugin* loaded = plugin.Get();
    if (loaded == nullptr) return kExitFailed;
    win32compat::OwnerWindow owner;
    // Success is silent, as closing a dialog is; the choice shows in
    // --list-qualities.
    if (loaded->configure()(loaded->instance(), owner.handle()) == -1) {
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

  if (options.inputs.empty()) return status;
  LoadedPlugin* loaded = plugin.Get();
  if (loaded == nullptr) return kExitFailed;

  BatchSettings settings;
  settings.pluginPath = plugin.path();
  settings.chunkBytes = options.chunkBytes;
  settings.runQuality = options.runQuality;
  // With ID3v2 only, the plug-in is handed no record and writes no tag.
  settings.tags = options.HasTags() && tagOutput.ape;
  tagOutput.enabled = !options.noTags;
  settings.tagOutput = tagOutput;
  settings.track = options.track;
  settings.title = options.title;
  settings.artist = options.artist;
  settings.album = options.album;
  settings.genre = options.genre;
  settings.year = options.year;
  settings.comment = options.comment;
  settings.replayGain = options.replayGain;

  std::vector<BatchInput> inputs;
  for (size_t i = 0; i < options.inputs.size(); ++i) inputs.push_back({options.inputs[i], bases[i]});
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  BatchReport report(options.inputs,
                     showProgress ? Lengths(options.inputs) : std::vector<double>(), options.quiet,
                     showProgress);
  CatchInterrupts();
  const int workers = Workers(options);
  const int batchStatus = workers > 1 ? RunParallel(workers, inputs, settings, &report)
                                      : RunSequential(loaded->api(), inputs, settings, &report);
  if (const std::string failed = report.FailureLine(); !failed.empty() && batchStatus == kExitFailed) {
    report.Error(failed);
  }
  return batchStatus != kExitOk ? batchStatus : status;
}

}  // namespace
}  // namespace orvane::encode

int main(int argc, char** argv) {
  try {
    orvane::platform::Utf8Console console;
    return orvane::encode::Run(orvane::platform::Utf8Arguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-encode: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane-encode: internal error\n");
  }
  return 1;
}
