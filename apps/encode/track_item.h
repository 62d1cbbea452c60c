// The "Track" item that the plug-in writes from the record's number even
// when the user gave none.
#pragma once

#include <string>

namespace orvane::encode {

// Removes the "Track" item from the APEv2 tag at the end of the file that
// utf8Path names, keeping every other item, under the editors' lock. False
// when the file could not be opened, another program kept it locked, or the
// tag could not be rewritten.
bool DropTrackItem(const std::string& utf8Path);

}  // namespace orvane::encode
