// The three kinds of tag a file can hold side by side, each read on its own:
// the APEv2 tag and the ID3v1 block at its end, and the ID3v2 tag at its
// start. Values are keyed by property name ("TITLE", "TRACKNUMBER", ...), the
// names that tie an APE item to its ID3v2 frame, so that kinds compare.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "id3v2/id3v2_tag.h"
#include "platform/byte_file.h"
#include "tags/file_tags.h"

namespace orvane::tags_tool {

struct KindValues {
  bool present = false;
  id3v2::Properties values;  // text values only; binary items are left out
};

struct FileKinds {
  KindValues ape;
  KindValues id3v1;
  KindValues id3v2;
  id3v2::TagRead id3v2Tag;   // the frames, when the tag was read
  std::string id3v2Problem;  // why the ID3v2 tag could not be read; "" when it was
};

// One property whose values differ between kinds: each kind that holds it
// ("APE", "ID3v1", "ID3v2") with its value.
struct Disagreement {
  std::string property;
  std::vector<std::pair<std::string, std::string>> values;
};

// The text items of a store as properties: each item under the property its
// name maps to, its values split at zero bytes. Binary items are left out.
id3v2::Properties StoreProperties(tags::FileTags& tags);

// Reads each kind of the file at path, open as file, whose end tags tags has
// scanned. When the end of the file holds something that is not a whole tag
// the APE values are the store's, block fields filled in included.
FileKinds ReadKinds(const std::string& path, platform::ByteFile& file, tags::FileTags& tags);

// The properties that two or more kinds hold with different values. An
// ID3v1 field agrees with a longer value that it holds as much of as fits,
// its track with a "n/N" track of the same n, a year with a date in it.
std::vector<Disagreement> Disagreements(const FileKinds& kinds);

}  // namespace orvane::tags_tool
