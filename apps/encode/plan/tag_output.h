// Which kinds of tag orvane-encode leaves in its files, and where their
// values come from besides the command line.
#pragma once

#include <cstddef>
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
  // --ape-cover: the cover in the APE tag at the end as well. Not by
  // default: decoders that know no APE tag (FFmpeg's among them) read its
  // image bytes as audio, which breaks the file's length and gapless end.
  bool coverInApe = false;
  int coverMaxSide = 0;      // --cover-max-size: the longer side in pixels; 0 as it is
  size_t coverMaxBytes = 0;  // --cover-max-bytes; 0 as it is
};

}  // namespace orvane::encode
