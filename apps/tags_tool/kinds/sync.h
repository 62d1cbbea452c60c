// What `orvane-tags sync` copies from one kind of tag into another, decided
// in memory before anything is written. A sync never loses what a kind
// holds: the ID3v1 block, whose fields are cut to 30 bytes and whose track
// is one byte, is never the source of a value that a richer kind holds, and
// a value is never replaced by a shorter one that begins it (a title cut to
// fit the block, "5" for a track "5/9", "2019" for "2019-01-05").
#pragma once

#include <string>
#include <vector>

#include "apps/tags_tool/kinds/kinds.h"
#include "id3v2/id3v2_tag.h"

namespace orvane::tags_tool {

// True when writing from over what holds would lose information: from
// begins what holds and is shorter (values compared as joined by zero
// bytes), or from is empty.
bool WouldShorten(const std::vector<std::string>& from, const std::vector<std::string>& holds);

// The properties that sync --to id3v2 writes into the ID3v2 tag: the APE
// tag's values, and the block's for properties that neither the APE tag nor
// the ID3v2 tag holds; a value the ID3v2 tag holds that one of them would
// shorten is left out, as is one it already holds.
id3v2::Properties ChangesToId3v2(const FileKinds& kinds);

// The properties that sync --to ape puts into the APE tag (and the block,
// which holds as much of them as fits): the ID3v2 tag's values, except those
// that current (the values the end tags hold now) already has or would
// lose by being shortened.
id3v2::Properties ChangesToApe(const id3v2::Properties& fromId3v2, const id3v2::Properties& current);

}  // namespace orvane::tags_tool
