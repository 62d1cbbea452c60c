// The last step of Close: the host's track information as an APEv2 tag at
// the end of the finished file.
#pragma once

#include "plugin/track_info.h"

namespace orvane::plugin {

// Puts Title, Artist, Album, Genre, Year, Comment (UTF-8, byte for byte;
// null or empty texts put nothing) and Track, then appends them as an APEv2
// tag behind the last byte: the file is the one the run wrote, with no tag.
// Texts too long for a tag that scans recognise (16 MiB of items) are cut,
// the longest first, between UTF-8 characters. Skipped when trackInfo is null
// or the path does not convert. The outcome is not reported; std::bad_alloc
// only from the path conversion and the cut copies.
void TagFinishedFile(const char* outputPath, const TrackInfo* trackInfo);

}  // namespace orvane::plugin
