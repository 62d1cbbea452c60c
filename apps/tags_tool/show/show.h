// What `orvane-tags show` prints about the tags of one file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/tags_tool/file_access/file_format.h"
#include "apps/tags_tool/kinds/kinds.h"
#include "id3v2/id3v2_header.h"
#include "tags/file_tags.h"

namespace orvane::tags_tool {

// What the tool finds out about a file besides what FileTags loads.
struct FileFacts {
  std::optional<id3v2::Id3v2Header> id3v2;  // the header of a tag at the start
  int32_t oversizeApeTag = 0;              // FileTags::OversizeApeTag
  FileKinds kinds;                         // each kind read on its own
  std::vector<Disagreement> disagreements;
  bool noAudio = false;                    // tags only, no MPEG frames: edits are refused
};

// What show prints for a file that holds another format than MPEG audio:
// what it is, and that its tags are neither shown nor edited. The text is
// one line; the JSON one object, {"mp3": false, "file": "a FLAC file"}.
std::string NotMpegText(FileFormat format);
std::string NotMpegJson(FileFormat format);

// Why the loading of an APE tag stopped before the footer's item count, in
// words; empty when it did not.
std::string LoadEndReason(const tags::ApeLoad& load);

// A readable listing: what was found, one line per item in slot order (every
// value of a multi-value item, a locator's text), the ReplayGain figures
// when there are any, the ID3v2 tag's frames, a line for each property whose
// kinds disagree, then a note for each thing that the tool leaves alone or
// that stops `set`, and for a file without an ID3v2 tag.
std::string ShowText(tags::FileTags& tags, const FileFacts& facts);

// One JSON object and a newline:
// {"tagBytes": N, "apeVersion": N, "hasId3v1": true|false, "items": [{"name":
// "...", "flags": N, "size": N, "text": "...", "hex": "...", "kind": "text"|
// "binary"|"locator"|"reserved", "values": ["...", ...]}], "apeLoad": null|
// {"complete": true|false, "itemsCounted": N, "itemsRead": N},
// "oversizeApeTag": N, "id3v2": null|{"version": "2.M.R", "bytes": N,
// "frames": [{"id": "TIT2", "text": "..."}, ...]}, "disagree": [{"property":
// "TITLE", "values": {"APE": "...", "ID3v2": "..."}}, ...]}. frames is left
// out when the tag could not be read (a build without ID3v2).
// text is the value as ReadWide decodes it (left out for a value it would copy
// raw); values are the value's parts between zero bytes, decoded as text (a
// locator's too; left out for binary data).
std::string ShowJson(tags::FileTags& tags, const FileFacts& facts);

}  // namespace orvane::tags_tool
