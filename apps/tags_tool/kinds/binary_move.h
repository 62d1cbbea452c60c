// Binary items of the APE tag moved into the ID3v2 tag. Older runs of
// orvane-encode put the cover into the APE tag at the end of the MP3 as well:
// players built on FFmpeg read binary data there as audio (a click, a longer
// track, a "concatenated file"), while the ID3v2 tag at the front is where
// every player looks for a picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "id3v2/id3v2_tag.h"
#include "platform/handle_file.h"
#include "tags/file_tags.h"

namespace orvane::tags_tool {

// One binary item of the APE tag and where it goes.
struct BinaryItem {
  std::string name;                            // the APE item's name, UTF-8
  std::optional<id3v2::TypedPicture> picture;  // a JPEG or PNG picture: the APIC frame it becomes
  std::string keptBecause;                     // else why it stays in the APE tag
};

// The binary items of the store in slot order. A picture is the value
// itself or, as taggers write it, a file name, a zero byte, then the file's
// bytes; its picture type comes from the item's name ("Cover Art (Front)" a
// front cover; a name that names no type: "other", the name its description).
// Throws std::bad_alloc.
std::vector<BinaryItem> PlanBinaryItems(tags::FileTags& tags);

// True when the store holds a binary item (the note of show).
bool HasBinaryItem(tags::FileTags& tags);

// Moves the pictures among the APE tag's binary items of the file at path,
// open read-write and locked as file, into its ID3v2 tag (made, version 2.3
// and holding the APE tag's text too, when there is none): first the ID3v2
// tag is written, then the end tags without them, each in one rewrite of
// the file beside itself, so that a stop anywhere leaves each picture in one
// tag at least and the APE tag's text whole. The APE tag's other items
// stay. *warnings gets a line per binary item that stays and why, *notes one
// per item moved. "" on success (nothing to move included), else the reason.
// Throws std::bad_alloc.
std::string MoveBinaryToId3v2(platform::HandleFile* file, const std::string& path,
                              std::vector<std::string>* warnings, std::vector<std::string>* notes);

}  // namespace orvane::tags_tool
