// The one step that completes an encoded file once the plug-in has closed
// it: its tag made as asked (the Track item, the gain items), checked, and
// only then the temporary renamed over the target.
#pragma once

#include <optional>
#include <string>

#include "apps/encode/run.h"
#include "apps/encode/settings.h"
#include "audio/replay_gain.h"

namespace orvane::encode {

// The gain items a file gets; none of either pair when not asked or not
// measured.
struct GainItems {
  std::optional<audio::GainFigures> track;
  std::optional<audio::GainFigures> album;
};

// Completes result (an ok EncodeFile result, whose outputPath is the
// temporary) for target (UTF-8): fixes the Track item, writes the gain
// items, adds the tags carried from source (the file the audio was read
// from; see AddCarriedTags), checks that the file ends with a tag that holds every item asked
// for, and renames it over target; then outputPath is target. For target
// "-" the whole file is copied to standard output instead and removed; then
// outputPath is "(standard output)". On a failure
// the temporary is removed, target is as it was, result->ok is false and
// result->error names the file and the reason. Does nothing to a result
// that is not ok.
void FinishFile(const BatchSettings& settings, const GainItems& gain, const std::string& source,
                const std::string& target, EncodeResult* result);

// Removes what a result left behind (its temporary) without finishing it.
void DiscardFile(EncodeResult* result);

// The text of the Track item for the settings: "3", "3/12"; "" for none.
std::string TrackItemText(const BatchSettings& settings);

}  // namespace orvane::encode
