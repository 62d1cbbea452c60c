// What a file holds: MPEG audio frames, which this tool edits the tags of,
// or another format, whose layout a tag appended or put in front breaks
// (a FLAC stream loses sync, a WAV no longer starts with RIFF).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "id3v2/id3v2_header.h"
#include "platform/byte_file.h"

namespace orvane::tags_tool {

enum class FileFormat {
  kMpegAudio,  // MPEG audio frames follow the leading ID3v2 tags
  kEmpty,      // nothing but tags, or nothing at all
  kFlac,
  kWave,       // RIFF/WAVE or RF64
  kAiff,       // FORM/AIFF or AIFC
  kOgg,
  kMp4,        // an ISO media file: MP4, M4A, MOV
  kMonkeys,
  kWavPack,
  kMusepack,
  kOther,      // none of these: no run of MPEG frame headers found
};

// Looks at the start of file, past its leading ID3v2 tags: a known format's
// mark, else a run of MPEG audio frames (three in a row, or as many as run
// to the end of the audio) within the first bytes. Moves the file's
// position; kOther when it cannot be read.
FileFormat FindFileFormat(platform::ByteFile& file);

// The header of an ID3v2 tag that starts file, if one does. Moves the
// file's position.
std::optional<id3v2::Id3v2Header> Id3v2AtStart(platform::ByteFile* file);

// The format in words for a message: "a FLAC file", "a WAV file", ...
std::string FormatText(FileFormat format);

// Why the file at path is not edited, or "" for MPEG audio: names what the
// file is and says that nothing was changed.
std::string NotMpegRefusal(FileFormat format, const std::string& path);

}  // namespace orvane::tags_tool
