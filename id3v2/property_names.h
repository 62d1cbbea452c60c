// How the property names of ID3v2 and Vorbis comments meet the item names of
// an APEv2 tag, and the clean-up that a source's values get before they are
// carried into an MP3.
#pragma once

#include <string>

#include "id3v2/id3v2_tag.h"

namespace orvane::id3v2 {

// The APE item name for a property: "Title", "Album Artist", "Track", "Disc",
// "Year", ... for the common ones, the property name itself for the rest;
// "" when the name cannot be an APE item name (not 2 to 255 printable ASCII
// characters, or one of the reserved "ID3", "TAG", "OggS", "MP+").
std::string ApeItemName(const std::string& property);

// The property for an APE item name, matched without regard to case; the
// name upper-cased when it is none of the common ones.
std::string PropertyForApeItem(const std::string& itemName);

// A source's values made ready for an MP3: track and disc totals folded into
// "n/N" (TRACKTOTAL, TOTALTRACKS, DISCTOTAL, TOTALDISCS), and ReplayGain
// values dropped, since they describe the source, not the MP3.
Properties CarriedFromSource(const Properties& source);

}  // namespace orvane::id3v2
