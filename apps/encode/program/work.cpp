/*
 * Turns the parsed options into a plan of TreeFile entries and carries it out. PlanWork chooses
 * between naming outputs from tags, one output per named input, or mirroring folder trees.
 * EncodeWork sets aside files left out, prepares targets, loads the plug-in, spools standard input
 * when it is an input, turns the plan into BatchInput entries and runs them in this process or on
 * worker processes, then reports and writes the log. ShowPlan builds the same BatchInput entries
 * and runs the same checks without encoding, printing one line per file.
 */
#include "apps/encode/program/work.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "apps/encode/batch/batch.h"
#include "apps/encode/output/standard_streams.h"
#include "apps/encode/plan/named_outputs.h"
#include "apps/encode/plan/outputs.h"
#include "apps/encode/process/interrupt.h"
#include "apps/encode/report/report.h"
#include "audio/input.h"
#include "platform/plugin_host.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// A jobs value of 0 means one per core, capped at kMaxJobs, or 1 when the core count is unknown;
// the result is never more than the files to encode, e.g. 8 cores and 3 files give 3, and 0 files
// give 0.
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
    // Standard input is read from its spooled copy in readFrom; a file that cannot be opened, or
    // has a sample rate of 0, gets 0, and 441000 frames at 44100 Hz give 10 seconds.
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

// The work as the batch takes it, each file to encode, copy or leave alone
// as the policy for existing outputs says.
std::vector<BatchInput> BatchInputs(const EncodeOptions& options,
                                    const std::vector<TreeFile>& work,
                                    const std::string& standardInput) {
  // noClobber wins over skipExisting, which wins over overwriting.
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
    // A refusal made while planning is kept as it is and bypasses the other checks.
    if (!file.refusal.empty()) {
      item.skip = file.refusal;
      item.refused = true;
      inputs.push_back(std::move(item));
      continue;
    }
    // A lossy skip leaves refused unset here, while ExistingReason may set it.
    if (file.action == TreeAction::kSkipLossy) {
      item.skip = "lossy audio: encoding it again loses more (--allow-lossy encodes it)";
    } else {
      item.skip = ExistingReason(item.input, item.target, policy, &item.refused);
    }
    // The read-only check runs only when nothing else already skips the file.
    if (item.skip.empty()) {
      item.skip = ReadOnlyRefusal(item.target, options.force);
      item.refused = !item.skip.empty();
    }
    inputs.push_back(std::move(item));
  }
  return inputs;
}

BatchSettings SettingsFor(const EncodeOptions& options, TagOutput tagOutput,
                          const std::string& pluginPath) {
  BatchSettings settings;
  settings.pluginPath = pluginPath;
  settings.chunkBytes = options.chunkBytes;
  settings.runQuality = options.runQuality;
  // With ID3v2 only, the plug-in is handed no record and writes no tag.
  settings.tags = options.HasTags() && tagOutput.ape;
  settings.texts = options.texts;
  tagOutput.enabled = !options.noTags;
  settings.tagOutput = std::move(tagOutput);
  settings.dither = options.dither;
  settings.allowLossy = options.allowLossy;
  settings.allowDamaged = options.allowDamaged;
  settings.downmix = !options.noDownmix;
  settings.verify = options.verify;
  settings.replayGain = options.replayGain;
  return settings;
}

// "" when standard output may carry the MP3, else why not.
// Why a file under a folder is left out: "not audio (.txt)".
std::string LeaveOutReason(const std::string& input) {
  // A file with no extension, such as README, gives "not audio (no extension)".
  const std::string extension = platform::ToUtf8(platform::FromUtf8(input).extension());
  return "not audio (" + (extension.empty() ? std::string("no extension") : extension) + ")";
}

// Writes text to the file that utf8Path names, replacing it; "" or why not.
std::string WriteLog(const std::string& utf8Path, const std::string& text) {
  // Each step runs only while the stream is good, so a failed open, write or close all give the
  // same message; closing is checked so a failure to flush is caught.
  std::ofstream out(platform::FromUtf8(utf8Path), std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.close();
  if (!out) return "the log " + utf8Path + " cannot be written";
  return {};
}

std::string StandardOutputProblem() {
  // A terminal is refused before standard output is switched to binary mode.
  if (platform::IsTerminal(stdout)) return "standard output is a terminal: redirect it to a file or a pipe";
  if (!platform::SetBinaryMode(stdout)) return "standard output cannot carry binary data";
  return {};
}

// Whether missing folders for the outputs are made.
bool CreatesFolders(const EncodeOptions& options) {
  // Folders are made for folder inputs, a name format, several inputs, or an output that names a
  // folder; a single input to a plain file name gets none.
  return HasFolderInput(options.inputs) || !options.nameFormat.empty() || options.inputs.size() > 1 ||
         (!options.output.empty() && NamesFolder(options.output));
}

}  // namespace

std::string PlanWork(const EncodeOptions& options, std::vector<TreeFile>* work) {
  work->clear();
  // Checked before any planning: a folder would give the same title or track to every file in it.
  if (HasFolderInput(options.inputs) && (options.texts.title || options.texts.track)) {
    return std::string(options.texts.title ? "--title" : "--track") +
           " names one track, but a folder holds many";
  }
  if (!options.nameFormat.empty()) {
    // With a name format the output folder defaults to ".", and NameFromTags then works on the
    // planned list with the same base.
    if (std::string problem = PlanTree(options.inputs, options.output.empty() ? "." : options.output,
                                       options.allowLossy, work);
        !problem.empty()) {
      return problem;
    }
    NameFromTags(options.nameFormat, options.output.empty() ? "." : options.output, options.texts, work);
    return {};
  }
  // PlanOutputs gives one target per input, in order, so targets[i] belongs to inputs[i].
  if (!HasFolderInput(options.inputs)) {
    std::vector<std::string> targets;
    std::string problem = PlanOutputs(options.inputs, options.output, options.outputExact, &targets);
    if (!problem.empty()) return problem;
    for (size_t i = 0; i < targets.size(); ++i) {
      work->push_back({options.inputs[i], targets[i], TreeAction::kEncode, {}, {}});
    }
    return {};
  }
  // A mirrored tree needs a real output folder; standard output cannot hold one.
  if (options.output.empty() || IsStandardStream(options.output)) {
    return "a folder as an input needs -o FOLDER, under which its tree is mirrored";
  }
  std::string problem = PlanTree(options.inputs, options.output, options.allowLossy, work);
  if (!problem.empty()) return problem;
  // Targets are compared after lexically_normal, so a/./b.mp3 and a/b.mp3 collide; files left out
  // write nothing and are not compared.
  std::set<std::filesystem::path> seen;
  for (const TreeFile& file : *work) {
    if (file.action == TreeAction::kLeaveOut) continue;  // no output
    if (!seen.insert(platform::FromUtf8(file.target).lexically_normal()).second) {
      return "two inputs would both be written to " + file.target;
    }
  }
  return {};
}

int EncodeWork(const EncodeOptions& options, const TagOutput& tagOutput,
               const std::vector<TreeFile>& plan, PluginSlot* plugin) {
  // Left-out entries are kept as pointers into plan for the report after the batch; the rest are
  // copied into work.
  std::vector<TreeFile> work;
  std::vector<const TreeFile*> leftOut;
  for (const TreeFile& file : plan) {
    if (file.action == TreeAction::kLeaveOut) {
      leftOut.push_back(&file);
    } else {
      work.push_back(file);
    }
  }
  std::vector<std::string> targets;
  std::vector<std::string> names;
  for (const TreeFile& file : work) {
    targets.push_back(file.target);
    names.push_back(file.input);
  }
  // Before any work: a name that cannot be written stops the run here. A
  // refused input gets no folder made for it.
  std::vector<std::string> toPrepare;
  for (const TreeFile& file : work) {
    if (file.refusal.empty()) toPrepare.push_back(file.target);
  }
  if (std::string problem = PrepareTargets(toPrepare, CreatesFolders(options)); !problem.empty()) {
    SayError(problem);
    return kExitFailed;
  }
  // The plug-in is loaded only after the targets pass, so a bad name fails first; Get reports its
  // own load error.
  LoadedPlugin* loaded = plugin->Get();
  if (loaded == nullptr) return kExitFailed;
  const BatchSettings settings = SettingsFor(options, tagOutput, plugin->path());

  // Standard output carries the MP3: everything else goes to standard error.
  const bool toStandardOutput = IsStandardStream(targets.front());
  if (toStandardOutput) {
    if (std::string problem = StandardOutputProblem(); !problem.empty()) {
      SayError(problem);
      return kExitFailed;
    }
  }
  // From here on an interrupt is recorded rather than ending the process, so a spooling failure it
  // causes returns kExitInterrupted.
  CatchInterrupts();
  std::unique_ptr<SpooledInput> standardInput;
  if (IsStandardStream(options.inputs.front())) {
    std::string why;
    // Standard input is copied into a spooled file whose path stands in for it; why stays empty
    // when binary mode fails, giving the fallback message.
    if (!platform::SetBinaryMode(stdin) || !(standardInput = SpooledInput::Create(stdin, &why))) {
      SayError(why.empty() ? "standard input cannot carry binary data" : why);
      return Interrupted() ? kExitInterrupted : kExitFailed;
    }
  }
  const std::vector<BatchInput> inputs =
      BatchInputs(options, work, standardInput ? standardInput->path() : std::string());
  // Progress needs a terminal on standard error and no --quiet, and only then are the lengths
  // read, since that opens each input once more.
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  // When standard output carries the MP3, the report goes to standard error instead.
  BatchReport report(names, showProgress ? Lengths(inputs) : std::vector<double>(),
                     options.quiet, showProgress, toStandardOutput ? stderr : stdout);
  size_t toEncode = 0;
  // Only files really to be encoded count towards workers, e.g. 5 inputs with 2 skipped and 1
  // copied give 2; with 0 or 1 the batch runs in this process on the loaded plug-in.
  for (const BatchInput& item : inputs) toEncode += item.skip.empty() && !item.copy ? 1 : 0;
  const int workers = Workers(options, toEncode);
  const int status = workers > 1 ? RunParallel(workers, inputs, settings, &report)
                                 : RunSequential(loaded->api(), inputs, settings, &report);
  // The failure line is added only when the batch's status is 1.
  if (const std::string failed = report.FailureLine(); !failed.empty() && status == kExitFailed) {
    report.Error(failed);
  }
  for (const TreeFile* file : leftOut) report.LeftOut(file->input, LeaveOutReason(file->input));
  // The counts line appears only when more than one file is involved, left-out files included.
  if (inputs.size() + leftOut.size() > 1) report.Note(report.CountsLine());
  if (!options.logFile.empty()) {
    // The log records whether the run was interrupted; a log that cannot be written turns 0 into 1
    // but keeps 1 or 130 as it is.
    if (std::string why = WriteLog(options.logFile, report.LogText(Interrupted())); !why.empty()) {
      report.Error(why);
      return status == kExitOk ? kExitFailed : status;
    }
  }
  return status;
}

int ShowPlan(const EncodeOptions& options, const std::vector<TreeFile>& work) {
  std::vector<std::string> targets;
  for (const TreeFile& file : work) targets.push_back(file.target);
  // The same target check as EncodeWork ends the dry run at once on a bad name.
  if (std::string problem = PrepareTargets(targets, CreatesFolders(options), false); !problem.empty()) {
    SayError(problem);
    return kExitFailed;
  }
  bool failed = false;
  // Standard input is not spooled here, so readFrom stays empty.
  for (const BatchInput& item : BatchInputs(options, work, std::string())) {
    std::string what = item.copy ? "copy" : "encode";
    std::string why = item.skip;
    if (!why.empty()) {
      what = item.refused ? "refuse" : "skip";
    } else if (!item.copy && !IsStandardStream(item.input)) {
      // A file the run would fail on at its start is foreseen here too.
      audio::InputOptions readOptions;
      readOptions.allowLossy = options.allowLossy;
      // An input that does not open as audio, or an output that is the input itself, is shown as
      // fail with its reason.
      if (audio::InputAudio::Open(item.input, readOptions, &why) == nullptr) {
        what = "fail";
      } else if (OutputIsInput(item.input, item.target)) {
        what = "fail";
        why = "the output is the input itself";
      }
    }
    // A refusal or failure makes the exit status 1; a skip does not.
    failed = failed || what == "refuse" || what == "fail";
    // %-7s pads the action to seven columns so the names line up; the temporary reason string
    // lasts until printf returns, so its c_str stays valid.
    std::printf("%-7s %s -> %s%s\n", what.c_str(), item.input.c_str(), item.target.c_str(),
                why.empty() ? "" : ("  (" + why + ")").c_str());
  }
  std::printf("dry run: nothing was written\n");
  return failed ? kExitFailed : kExitOk;
}

}  // namespace orvane::encode
