// The ID3v2 tag at the start of an MP3 file, read and written through
// TagLib, and the tags of a source audio file read the same way. The values
// go by TagLib's property names ("TITLE", "ALBUMARTIST", "TRACKNUMBER" as
// "3/12", "REPLAYGAIN_TRACK_GAIN", ...), the common convention that maps them
// onto frames. The tags at the end of a file (APEv2, ID3v1) are ours and are
// never touched here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {
class HandleFile;
}

namespace orvane::id3v2 {

// Property name -> its values, in order; a name with no values is absent.
using Properties = std::map<std::string, std::vector<std::string>>;

struct Picture {
  std::string mimeType;  // "image/jpeg", "image/png"
  std::string description;
  std::vector<uint8_t> data;
};

// A picture for an APIC frame of the given picture type (see
// picture_type.h).
struct TypedPicture {
  int type = 0;
  Picture picture;
  // The description to give it when another APIC frame has
  // picture.description already: a tag holds each description once.
  std::string otherDescription;
};

struct Values {
  Properties properties;
  std::optional<Picture> frontCover;
  bool Empty() const { return properties.empty() && !frontCover; }
};

// One frame as a person reads it: its four-letter id and its text.
struct Frame {
  std::string id;
  std::string text;
};

struct TagRead {
  bool present = false;  // an ID3v2 tag stands at the start of the file
  int version = 0;       // 3 or 4 (2 for the old three-letter frames)
  std::vector<Frame> frames;
  Values values;
};

enum class Version { k23, k24 };

// Reads the ID3v2 tag of an MP3 file (UTF-8 path). False with *problem when
// the file cannot be opened as MPEG audio; a file without a tag gives true
// and present false.
bool ReadTag(const std::string& path, TagRead* out, std::string* problem);

// Makes values the file's ID3v2 tag, replacing any there: version 2.3 with
// UTF-16 text and multiple values joined by "/", or 2.4 with UTF-8 text and
// values kept apart. Empty values remove the tag. Only the front of the file
// changes. False with *problem when the file cannot be opened or saved.
bool WriteTag(const std::string& path, const Values& values, Version version,
              std::string* problem);

// Changes some values of the file's ID3v2 tag and keeps the rest: each
// property of changes replaces that property's values, and one with no
// values removes it; frames that are no property (pictures, private data)
// stay. The tag keeps its version (2.4 stays 2.4, 2.3 stays 2.3); a file
// without one gets version. Only the front of the file changes. False with
// *problem when the file cannot be opened or saved.
bool UpdateTag(const std::string& path, const Properties& changes, Version version,
               std::string* problem);

// Removes the ID3v2 tag; *removed says whether there was one. False with
// *problem when the file cannot be opened or saved.
bool StripTag(const std::string& path, bool* removed, std::string* problem);

// The same four on a file that the caller holds open (by its full name,
// read-write) and locked, so that every part of one edit goes through one
// handle under one lock: a tag that changes size rewrites the file beside
// itself and renames it over the name, and file then is the new file, still
// locked (see HandleStream). *problem names the file by its name.
bool ReadTag(platform::HandleFile* file, TagRead* out, std::string* problem);
bool WriteTag(platform::HandleFile* file, const Values& values, Version version,
              std::string* problem);
bool UpdateTag(platform::HandleFile* file, const Properties& changes, Version version,
               std::string* problem);
bool StripTag(platform::HandleFile* file, bool* removed, std::string* problem);

// UpdateTag on the open file that also adds pictures, all in one write: each
// becomes an APIC frame of its type, unless an APIC frame of that type holds
// its bytes already (it is there). Other frames stay. False with *problem as
// UpdateTag.
bool UpdateTag(platform::HandleFile* file, const Properties& changes,
               const std::vector<TypedPicture>& pictures, Version version, std::string* problem);

// The tags of a source file (FLAC, Ogg Vorbis/Opus, AIFF, WAV, MP3) and its
// embedded front cover (or first picture). False with *problem when TagLib
// cannot open it; a file without tags gives true and empty values.
bool ReadSourceTags(const std::string& path, Values* out, std::string* problem);

}  // namespace orvane::id3v2
