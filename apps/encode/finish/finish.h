// The one step that completes an encoded file once the plug-in has closed
// it: its tags planned in memory and applied once under the editors' lock,
// checked, and only then the temporary renamed over the target.
#pragma once

#include <string>

#include "apps/encode/convert/run.h"
#include "apps/encode/finish/tag_plan.h"
#include "apps/encode/plan/settings.h"

namespace orvane::encode {

// Completes result (an ok EncodeFile result, whose outputPath is the
// temporary) for target (UTF-8): plans its tags (the plug-in's items, the
// Track item as asked, the gain items, the tags carried from source, the
// file the audio was read from; see ValuesForFile) and applies the plan,
// then renames the file over target; then outputPath is target. For target
// "-" the whole file is copied to standard output instead and removed; then
// outputPath is "(standard output)". On a failure the temporary is removed,
// target is as it was, result->ok is false and result->error names the file
// and the reason. A result that is not ok is discarded (DiscardFile); an
// interrupted one's error then says what became of its output.
void FinishFile(const BatchSettings& settings, const GainItems& gain, const std::string& source,
                const std::string& target, EncodeResult* result);

// Removes what a result for target left behind (its temporary) without
// finishing it.
void DiscardFile(const std::string& target, EncodeResult* result);

}  // namespace orvane::encode
