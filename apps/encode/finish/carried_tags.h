// The values a finished file carries besides the command line's: the
// source's own tags and picture, or a cover file beside it.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/plan/settings.h"
#include "id3v2/id3v2_tag.h"

namespace orvane::encode {

// The values for one file: the input's tags (ReplayGain left out, totals
// folded in) and its picture, or a cover file beside it, under the command
// line's values and --cover. Nothing when the run writes no tags. Problems
// reading them become warnings.
id3v2::Values ValuesForFile(const BatchSettings& settings, const std::string& input,
                            std::vector<std::string>* warnings);

}  // namespace orvane::encode
