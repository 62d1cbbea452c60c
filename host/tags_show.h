// What `orvane-tags show` prints about the tags of one file.
#pragma once

#include <string>

#include "tags/file_tags.h"

namespace orvane::host {

// A readable listing: what was found, then one line per item in slot order.
std::string ShowText(tags::FileTags& tags);

// One JSON object and a newline:
// {"tagBytes": N, "apeVersion": N, "hasId3v1": true|false, "items": [{"name":
// "...", "flags": N, "size": N, "text": "...", "hex": "..."}]}, where text is
// the value as ReadWide decodes it (left out for a value it would copy raw).
std::string ShowJson(tags::FileTags& tags);

}  // namespace orvane::host
