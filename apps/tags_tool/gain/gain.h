// orvane-tags gain: the loudness of encoded MP3 files measured from their
// decoded audio, written as ReplayGain items into their APEv2 tags.
#pragma once

#include <string>
#include <vector>

namespace orvane::tags_tool {

// Measures each file and writes its track items; with album, also the
// album's items, measured over all the files as one album (written only when
// every file was measured). Existing gain items are replaced, every other
// item kept. *out gets a line per file and one for the album; *err a line per
// failure. kExitOk, or kExitFailed when any file failed.
int GainFiles(const std::vector<std::string>& paths, bool album, std::string* out,
              std::string* err);

}  // namespace orvane::tags_tool
