// What the program adds to a finished file once the plug-in has closed it:
// the source's tags and picture, the command line's values over them, in
// the APEv2 tag at the end and in an ID3v2 tag at the front, so that players
// that read only ID3v2 see them too.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/run.h"
#include "apps/encode/settings.h"
#include "id3v2/id3v2_tag.h"

namespace orvane::encode {

// The values for one file: the input's tags (ReplayGain left out, totals
// folded in) and its picture, or a cover file beside it, under the command
// line's values and --cover. Problems reading them become warnings.
id3v2::Values ValuesForFile(const BatchSettings& settings, const std::string& input,
                            std::vector<std::string>* warnings);

// After Close, on the encoded file at path (the temporary, in the current
// folder when the name is bare; named displayName in warnings): writes the
// values into the kinds that settings.tagOutput names (the APE tag's items
// kept and added to; ReplayGain items that are already in it copied into the
// ID3v2 tag). Nothing when the output is off or there is nothing to write.
// Problems become warnings.
void AddCarriedTags(const BatchSettings& settings, const std::string& input,
                    const std::string& path, const std::string& displayName,
                    std::vector<std::string>* warnings);

}  // namespace orvane::encode
