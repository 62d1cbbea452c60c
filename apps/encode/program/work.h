// The work of one run of orvane-encode, from the parsed command line to the
// batch: which files, into which outputs, with which settings.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/command_line/options.h"
#include "apps/encode/plan/tree.h"
#include "apps/encode/program/plugin_slot.h"

namespace orvane::encode {

// The files to work on with their targets: the inputs as given, or, when
// folders are among them, every file found in those folders, mirrored under
// the output folder. "" or a usage error.
std::string PlanWork(const EncodeOptions& options, std::vector<TreeFile>* work);

// Encodes (copies, skips) the planned work with the plug-in and reports on
// it, files left out (not audio) named and counted, and with --log writes
// a line per input to the log; the exit status: 0, 1 when a file failed
// or the log cannot be written, 130 when interrupted.
int EncodeWork(const EncodeOptions& options, const TagOutput& tagOutput,
               const std::vector<TreeFile>& work, PluginSlot* plugin);

// --dry-run: prints each file of the planned work with what the run would
// do with it (encode, copy, skip, refuse, fail) and why, and its output
// name, writing nothing; the exit status the run would have for the
// refusals and failures foreseen here (0 or 1).
int ShowPlan(const EncodeOptions& options, const std::vector<TreeFile>& work);

}  // namespace orvane::encode
