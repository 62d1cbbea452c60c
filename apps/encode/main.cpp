// orvane-encode: our stand-in for the player. Loads the MP3 plug-in and drives
// it as the player does, to turn audio files into MP3 files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/encode/batch/batch.h"
#include "apps/encode/process/interrupt.h"
#include "apps/encode/command_line/options.h"
#include "apps/encode/plan/outputs.h"
#include "apps/encode/convert/plugin.h"
#include "apps/encode/command_line/quality.h"
#include "apps/encode/report/report.h"
#include "apps/encode/output/standard_streams.h"
#include "apps/encode/command_line/tag_options.h"
#include "apps/encode/plan/tree.h"
#include "apps/encode/command_line/version.h"
#include "audio/input.h"
#include "platform/args.h"
#include "platform/plugin_host.h"
#include "platform/utf8_path.h"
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

int Workers(const EncodeOptions& options, size_t files) {
  int jobs = options.jobs;
  if (jobs == 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    jobs = cores == 0 ? 1 : static_cast<int>(cores > kMaxJobs ? kMaxJobs : cores);
  }
  return files < static_cast<size_t>(jobs) ? static_cast<int>(files) : jobs;
}

// Each input's length in seconds, for the progress line; 0 when unknown.
std::vector<double> Lengths(const std::vector<BatchInput>& inputs) {
  std::vector<double> seconds;
  for (const BatchInput& input : inputs) {
    std::string ignored;
    const std::unique_ptr<audio::InputAudio> opened = audio::InputAudio::Open(
        input.readFrom.empty() ? input.input : input.readFrom, &ignored);
    const double length = opened && opened->format().sampleRate != 0
                              ? static_cast<double>(opened->format().frames) /
                                    opened->format().sampleRate
                              : 0.0;
    seconds.push_back(length);
  }
  return seconds;
}

// The files to work on with their targets: the inputs as given, or, when
// folders are among them, every file found in those folders, mirrored under
// the output folder. "" or a usage error.
std::string PlanWork(const EncodeOptions& options, std::vector<TreeFile>* work) {
  work->clear();
  if (!HasFolderInput(options.inputs)) {
    std::vector<std::string> targets;
    std::string problem = PlanOutputs(options.inputs, options.output, options.outputExact, &targets);
    if (!problem.empty()) return problem;
    for (size_t i = 0; i < targets.size(); ++i) {
      work->push_back({options.inputs[i], targets[i], TreeAction::kEncode, {}});
    }
    return {};
  }
  if (options.output.empty() || IsStandardStream(options.output)) {
    return "a folder as an input needs -o FOLDER, under which its tree is mirrored";
  }
  if (options.title || options.track) {
    return std::string(options.title ? "--title" : "--track") +
           " names one track, but a folder holds many";
  }
  std::string problem = PlanTree(options.inputs, options.output, options.allowLossy, work);
  if (!problem.empty()) return problem;
  std::set<std::filesystem::path> seen;
  for (const TreeFile& file : *work) {
    if (!seen.insert(platform::FromUtf8(file.target).lexically_normal()).second) {
      return "two inputs would both be written to " + file.target;
    }
  }
  return {};
}

// The work as the batch takes it, each file to encode, copy or leave alone
// as the policy for existing outputs says.
std::vector<BatchInput> BatchInputs(const EncodeOptions& options,
                                    const std::vector<TreeFile>& work,
                                    const std::string& standardInput) {
  const ExistingOutput policy = options.noClobber      ? ExistingOutput::kRefuse
                                : options.skipExisting ? ExistingOutput::kSkipNewer
                                                       : ExistingOutput::kOverwrite;
  std::vector<BatchInput> inputs;
  for (const TreeFile& file : work) {
    BatchInput item;
    item.input = file.input;
    item.target = file.target;
    item.copy = file.action == TreeAction::kCopy;
    item.album = file.album;
    if (IsStandardStream(item.input)) item.readFrom = standardInput;
    if (file.action == TreeAction::kSkipLossy) {
      item.skip = "lossy audio: encoding it again loses more (--allow-lossy encodes it)";
    } else {
      item.skip = ExistingReason(item.input, item.target, policy, &item.refused);
    }
    if (item.skip.empty()) {
      item.skip = ReadOnlyRefusal(item.target, options.force);
      item.refused = !item.skip.empty();
    }
    inputs.push_back(std::move(item));
  }
  return inputs;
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
  for (const std::string& note : options.notes) Error("note: " + note);
  std::vector<TreeFile> work;
  problem = PlanWork(options, &work);
  if (!problem.empty()) return UsageError(problem);
  std::vector<std::string> targets;
  std::vector<std::string> names;
  for (const TreeFile& file : work) {
    targets.push_back(file.target);
    names.push_back(file.input);
  }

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
    // Says what is missing rather than failing: that is what it is asked for.
    PluginFacts facts;
    const std::unique_ptr<LoadedPlugin> loaded = LoadedPlugin::Load(plugin.path(), &facts.loadError);
    facts.loaded = loaded != nullptr;
    if (loaded) {
      facts.version = PluginVersion(plugin.path());
      facts.encoder = loaded->api().queryEncoder();
    }
    std::fputs(VersionText(plugin.path(), facts).c_str(), stdout);
  }

  if (options.listQualities) std::fputs(QualityListing(StoredQualityRow()).c_str(), stdout);

  if (options.inputs.empty()) return status;
  if (work.empty()) {
    Error("the folders hold no audio file to encode");
    return kExitFailed;
  }
  // Before any work: a name that cannot be written stops the run here.
  const bool folders = HasFolderInput(options.inputs);
  problem = PrepareTargets(targets, folders || (!options.output.empty() && NamesFolder(options.output)));
  if (!problem.empty()) {
    Error(problem);
    return kExitFailed;
  }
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
  settings.trackTotal = options.trackTotal;
  settings.dither = options.dither;
  settings.allowLossy = options.allowLossy;
  settings.title = options.title;
  settings.artist = options.artist;
  settings.album = options.album;
  settings.genre = options.genre;
  settings.year = options.year;
  settings.comment = options.comment;
  settings.replayGain = options.replayGain;

  // Standard output carries the MP3: everything else goes to standard error.
  const bool toStandardOutput = IsStandardStream(targets.front());
  if (toStandardOutput && (platform::IsTerminal(stdout) || !platform::SetBinaryMode(stdout))) {
    Error(platform::IsTerminal(stdout) ? "standard output is a terminal: redirect it to a file or a pipe"
                                       : "standard output cannot carry binary data");
    return kExitFailed;
  }
  CatchInterrupts();
  std::unique_ptr<SpooledInput> standardInput;
  if (IsStandardStream(options.inputs.front())) {
    std::string why;
    if (!platform::SetBinaryMode(stdin) || !(standardInput = SpooledInput::Create(stdin, &why))) {
      Error(why.empty() ? "standard input cannot carry binary data" : why);
      return Interrupted() ? kExitInterrupted : kExitFailed;
    }
  }
  const std::vector<BatchInput> inputs =
      BatchInputs(options, work, standardInput ? standardInput->path() : std::string());
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  BatchReport report(names, showProgress ? Lengths(inputs) : std::vector<double>(),
                     options.quiet, showProgress, toStandardOutput ? stderr : stdout);
  size_t toEncode = 0;
  for (const BatchInput& item : inputs) toEncode += item.skip.empty() && !item.copy ? 1 : 0;
  const int workers = Workers(options, toEncode);
  const int batchStatus = workers > 1 ? RunParallel(workers, inputs, settings, &report)
                                      : RunSequential(loaded->api(), inputs, settings, &report);
  if (const std::string failed = report.FailureLine(); !failed.empty() && batchStatus == kExitFailed) {
    report.Error(failed);
  }
  if (inputs.size() > 1) report.Note(report.CountsLine());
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
