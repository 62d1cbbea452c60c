// orvane-encode: our stand-in for the player. Loads the MP3 plug-in and drives
// it as the player does, to turn audio files into MP3 files.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "apps/encode/batch/batch.h"
#include "apps/encode/command_line/options.h"
#include "apps/encode/command_line/tag_options.h"
#include "apps/encode/command_line/usage.h"
#include "apps/encode/program/actions.h"
#include "apps/encode/program/plugin_slot.h"
#include "apps/encode/program/work.h"
#include "platform/args.h"
#include "platform/plugin_host.h"

namespace orvane::encode {
namespace {

// The process's exit statuses, as the usage text lists them.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message) {
  SayError(message);
  std::fputs("Try 'orvane-encode --help'.\n", stderr);
  return kExitUsage;
}

int Run(const std::vector<std::string>& args) {
  EncodeOptions options;
  // args[0] is the program's name and is left out.
  std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  TagOutput tagOutput;
  // The tag-output options are taken first, from rest passed by pointer. ParseOptions then turns
  // down any option that is not in its own table.
  std::string problem = TakeTagOutputOptions(&rest, &tagOutput);
  if (problem.empty()) problem = ParseOptions(rest, &options);
  if (!problem.empty()) return UsageError(problem);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  // A worker run skips the notes and the planning of work.
  if (options.worker) return RunWorker();
  for (const std::string& note : options.notes) SayError("note: " + note);
  std::vector<TreeFile> work;
  problem = PlanWork(options, &work);
  if (!problem.empty()) return UsageError(problem);
  // A dry run returns here, before the PluginSlot is made.
  if (options.dryRun) {
    if (work.empty()) {
      SayError("the folders hold no audio file to encode");
      return kExitFailed;
    }
    return ShowPlan(options, work);
  }

  PluginSlot plugin(options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath);
  bool stop = false;
  const int status = RunActions(options, &plugin, &stop);
  // RunActions can end the run through stop, or be all that was asked when no input was given; its
  // status is then the result.
  if (stop || options.inputs.empty()) return status;
  // Work in which every file is kLeaveOut has nothing to encode, and that counts as a failure.
  if (std::none_of(work.begin(), work.end(),
                   [](const TreeFile& file) { return file.action != TreeAction::kLeaveOut; })) {
    SayError("the folders hold no audio file to encode");
    return kExitFailed;
  }
  const int encoded = EncodeWork(options, tagOutput, work, &plugin);
  // An encoding failure takes precedence; otherwise the actions' status is returned.
  return encoded != kExitOk ? encoded : status;
}

}  // namespace
}  // namespace orvane::encode

int main(int argc, char** argv) {
  try {
    // The console is set up inside the try, so a throw from it is reported like any other.
    orvane::platform::Utf8Console console;
    return orvane::encode::Run(orvane::platform::Utf8Arguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-encode: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane-encode: internal error\n");
  }
  // Reached only after an exception. It returns 1, the same status as kExitFailed.
  return 1;
}
