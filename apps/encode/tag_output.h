// Which kinds of tag orvane-encode leaves in its files, and where their
// values come from besides the command line.
#pragma once

#include <string>
#include <vector>

#include "id3v2/id3v2_tag.h"

namespace orvane::encode {

struct TagOutput {
  bool enabled = true;   // false with --no-tags
  bool ape = true;       // the plug-in's APEv2 tag at the end
  bool id3v2 = true;     // an ID3v2 tag at the front, added after Close
  id3v2::Version version = id3v2::Version::k23;
  bool fromSource = true;  // the input's own tags and picture
  std::string coverPath;   // --cover; "" for the source's or the folder's
};

// Takes the tag-kind options out of args (everything else stays, in order,
// for ParseOptions): --tags both|ape|id3v2, lame's --id3v2-only and
// --add-id3v2, --id3v2-version 3|4, --cover FILE (lame's --ti FILE),
// --no-source-tags. Returns "" or a one-line usage error. The defaults hold
// where the build has no ID3v2 (kinds: APE only), and there the options
// that ask for ID3v2 are refused with a message that says so.
std::string TakeTagOutputOptions(std::vector<std::string>* args, TagOutput* out);

}  // namespace orvane::encode
