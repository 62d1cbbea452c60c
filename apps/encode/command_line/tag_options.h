// The tag-kind options of orvane-encode's command line.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/plan/tag_output.h"

namespace orvane::encode {

// Takes the tag-kind options out of args (everything else stays, in order,
// for ParseOptions): --tags both|ape|id3v2, lame's --id3v2-only and
// --add-id3v2, --id3v2-version 3|4, --cover FILE (lame's --ti FILE),
// --ape-cover, --no-source-tags. Returns "" or a one-line usage error. The defaults hold
// where the build has no ID3v2 (kinds: APE only), and there the options
// that ask for ID3v2 are refused with a message that says so.
std::string TakeTagOutputOptions(std::vector<std::string>* args, TagOutput* out);

}  // namespace orvane::encode
