// What orvane-encode does besides encoding: store a quality row, open the
// plug-in's dialog, print the versions, list the quality rows.
#pragma once

#include "apps/encode/command_line/options.h"
#include "apps/encode/program/plugin_slot.h"

namespace orvane::encode {

// Does each action that options ask for, in the order above. The exit
// status so far: 0, or 1 when one failed; the others still run, unless the
// quality could not be stored, which ends the run (*stop is then true).
int RunActions(const EncodeOptions& options, PluginSlot* plugin, bool* stop);

}  // namespace orvane::encode
