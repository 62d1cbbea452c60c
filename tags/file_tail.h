// What ends a file: the tags found from its last byte backwards (APEv2 tags,
// ID3v1 blocks, a Lyrics3 v2.00 block in front of a block), each one checked
// whole before it counts, and what stopped the search short of the audio.
// Strip and Commit cut only what this finds whole.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"

namespace orvane::tags {

// Why the end of a file cannot be cut down to its audio. Anything but kNone
// makes Strip and Commit refuse and leave the file as it is: cutting there
// could take audio, and a tag written behind it would hide it.
enum class TailFault {
  kNone,
  kLoneApeHeader,     // an APE header record ends the file, with no tag behind it
  kApeFooterDamaged,  // an APE footer whose size or item count no tag can have
  kApeNewerVersion,   // an APE tag of a version above 2000
  kApeOversize,       // an APE tag whose items take more than 16 MiB
  kApeBeyondFile,     // an APE footer claiming more bytes than stand in front of it
  kApeHeaderMissing,  // an APE footer claiming a header that is not there
  kApeItemsDamaged,   // APE items that do not fill their tag as its footer says
  kLyrics3Damaged,    // "LYRICS200" in front of an ID3v1 block, but no whole block
  kUnreadable,        // a read of the file's end failed
  kNoMemory,          // no memory to read a tag's items with
};

// A sentence that says what the fault is, for messages; "" for kNone.
const char* TailFaultText(TailFault fault);

struct FileTail {
  int32_t audioEnd = 0;  // where the file ends once every whole tag found is cut
  TailFault fault = TailFault::kNone;  // what stopped the search, at audioEnd
  int32_t oversizeTagSize = 0;  // the tagSize, for kApeOversize
  // The Lyrics3 block directly in front of the file's last ID3v1 block, which
  // a rewrite keeps: where it starts and its bytes (0 when there is none).
  int32_t lyricsAt = 0;
  int32_t lyricsBytes = 0;
};

// Looks at the end of a file of size bytes and walks back over its tags.
// Moves the file's position. Never throws.
FileTail FindFileTail(platform::ByteFile* file, int32_t size);

}  // namespace orvane::tags
