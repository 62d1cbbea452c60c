// A batch of inputs encoded one after another in this process, or several at
// once by worker processes (the plug-in keeps one run per process). Both
// report through a BatchReport and return the program's exit status: 0, 1
// when a file failed, kExitInterrupted after Ctrl-C.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/batch/batch_input.h"
#include "apps/encode/convert/plugin.h"
#include "apps/encode/report/report.h"
#include "apps/encode/plan/settings.h"

namespace orvane::encode {


// Each input through api in turn, with the settings' per-run quality store
// in this process while it runs.
int RunSequential(const PluginApi& api, const std::vector<BatchInput>& inputs,
                  const BatchSettings& settings, BatchReport* report);

// The inputs shared out among workers worker processes (this program run
// with --worker), each taking file after file.
int RunParallel(int workers, const std::vector<BatchInput>& inputs, const BatchSettings& settings,
                BatchReport* report);

// The worker's side: serves a parent over its standard input and output.
int RunWorker();

}  // namespace orvane::encode
