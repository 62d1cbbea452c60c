// Output names made from a file's tags (--name-format), safe to create on
// both Linux and Windows file systems.
//
// A format is text with fields in braces: {albumartist} {artist} {album}
// {title} {track} {tracktotal} {disc} {disctotal} {year} {genre} {ext}.
// {track:02} pads a number with zeros to two digits. {a|b|...} takes the
// first alternative that has a value; the last alternative may instead be
// text that is no field name ({album|Unknown Album}), used when none of the
// fields before it has a value. A field without a value and without such
// text gives nothing. "{{" and "}}" stand for braces. A "/" in the format
// (never one inside a value) starts a folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "id3v2/id3v2_tag.h"

namespace orvane::encode {

// Field name ("album", "track", ...) -> its value; a field that is not
// there, or is "", has no value.
using NameFields = std::map<std::string, std::string>;

// "" when format can name outputs, else the usage error: an unknown field,
// an unclosed brace, a bad padding, text that is not the last alternative,
// an empty format or a folder that would be empty.
std::string CheckNameFormat(const std::string& format);

// The fields of a file from its tags (TagLib's property names, as
// ReadSourceTags gives them) and its own name (for {ext}: the extension
// without its dot, as written). "3/12" track and disc numbers give both
// the number and the total; a date gives its year.
NameFields FieldsFromTags(const id3v2::Properties& properties, const std::string& input);

// One name component (a file or folder name) made safe: each of
// / \ : * ? " < > | and each control character (and each byte of broken
// UTF-8) becomes '_'; blanks at either end and dots at its end go; a leading
// dot becomes '_' (a hidden file is passed over by the next run over the
// folder); a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any
// case, also before an extension) gets '_' after it; an empty result is
// "_". The result, with suffix after it, takes at most 255 bytes: the text
// is cut at a character boundary.
std::string SafeNameComponent(const std::string& text, const std::string& suffix = "");

// The relative path (components joined by '/') that format gives for
// fields, each component made safe, the last with extension (".mp3")
// after it. format must have passed CheckNameFormat.
std::string FormatName(const std::string& format, const NameFields& fields,
                       const std::string& extension);

}  // namespace orvane::encode
