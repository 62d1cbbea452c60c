// When the tags at a file's end may be written back: a Commit writes the
// store whole, so a tag that did not load whole, or one too large to load,
// would lose what the store lacks.
#pragma once

#include <string>

#include "tags/file_tags.h"

namespace orvane::tags {

// Why the tags of a file must not be rewritten (items that did not load, an
// APE tag larger than the store reads, or an end that holds no whole tag),
// as the last Scan found them; "" when they may. Throws std::bad_alloc.
std::string RewriteRefusal(FileTags& tags);

}  // namespace orvane::tags
