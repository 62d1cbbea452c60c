/*
 * Checks --name-format strings and expands them into relative paths that are safe to create.
 * Expand walks a format once: it splits at '/' into components and resolves each brace through
 * ParseBrace and ParseAlternative. CheckNameFormat runs it with no fields, only to find usage
 * errors. FormatName runs it with real fields and passes each component through SafeNameComponent.
 * FieldsFromTags builds the field map from tag properties and the input's name.
 */
#include "apps/encode/plan/name_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/unicode.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

// Byte cap on one name component, its suffix included.
constexpr size_t kMaxComponentBytes = 255;
// Largest width that {field:0N} may ask for.
constexpr size_t kMaxPadding = 32;
constexpr char kReplacement = '_';

const char* const kFields[] = {"albumartist", "artist", "album", "title", "track", "tracktotal",
                               "disc", "disctotal", "year", "genre", "ext"};

bool IsField(const std::string& name) {
  return std::find_if(std::begin(kFields), std::end(kFields),
                      [&](const char* f) { return name == f; }) != std::end(kFields);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One alternative inside braces: a field with its padding, or text.
struct Alternative {
  // Empty marks a text alternative.
  std::string field;  // "" for text
  // 0 means no padding.
  size_t width = 0;   // {track:02}: 2
  std::string text;
};

// Parses one alternative; last says whether text may stand here. "" or the
// usage error.
std::string ParseAlternative(const std::string& part, bool last, Alternative* out) {
  const size_t colon = part.find(':');
  const std::string name = part.substr(0, colon);
  if (IsField(name)) {
    out->field = name;
    if (colon == std::string::npos) return {};
    const std::string pad = part.substr(colon + 1);
    // "02" passes; "2" lacks the leading zero; "00" is zero; "033" is 33, over 32. The size test
    // runs before stoul, so stoul never sees more than three digits.
    if (pad.size() < 2 || pad[0] != '0' || !AllDigits(pad) || pad.size() > 3 ||
        std::stoul(pad) == 0 || std::stoul(pad) > kMaxPadding) {
      return "--name-format: {" + part + "} pads with :0N, N from 1 to " +
             std::to_string(kMaxPadding) + " (as {track:02})";
    }
    out->width = std::stoul(pad);
    return {};
  }
  // Text is allowed only as the last alternative, so "{Unknown|album}" is an error.
  if (!last) {
    return "--name-format: " + (part.empty() ? std::string("an empty alternative") : "\"" + part + "\"") +
           " is no field (only the last alternative may be text)";
  }
  out->text = part;
  return {};
}

// A brace's content split at '|'. "" or the usage error.
std::string ParseBrace(const std::string& content, std::vector<Alternative>* alternatives) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = content.find('|', start);
    // Empty parts are kept, so "{album||title}" reaches ParseAlternative with an empty middle
    // alternative and is refused there.
    parts.push_back(content.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // A brace without '|' must be a field, so "{Unknown}" and "{}" are refused with the list of
  // fields, while "{album|Unknown}" may end in text.
  if (parts.size() == 1 && !IsField(content.substr(0, content.find(':')))) {
    return "--name-format: {" + content + "} is no field; the fields are {albumartist} {artist} "
           "{album} {title} {track} {tracktotal} {disc} {disctotal} {year} {genre} {ext}";
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    Alternative alternative;
    if (std::string problem = ParseAlternative(parts[i], i + 1 == parts.size(), &alternative);
        !problem.empty()) {
      return problem;
    }
    alternatives->push_back(std::move(alternative));
  }
  return {};
}

std::string Pad(const std::string& value, size_t width) {
  // Only all-digit values are padded, and a value already wider is kept whole: "7" at width 2
  // gives "07", "123" stays "123", "A1" stays "A1".
  if (!AllDigits(value) || value.size() >= width) return value;
  return std::string(width - value.size(), '0') + value;
}

// The one walk over a format for CheckNameFormat and FormatName: the raw
// (not yet safe) components into *components. "" or the usage error.
std::string Expand(const std::string& format, const NameFields& fields,
                   std::vector<std::string>* components) {
  // Starts with one empty component; given records whether each component received anything, even
  // a brace that expanded to nothing.
  components->assign(1, std::string());
  std::vector<bool> given(1, false);
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A doubled brace is a literal one; this test runs before the lone '}' check, so "}}" is not
    // an error.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      components->back() += c;
      given.back() = true;
      ++i;
    } else if (c == '}') {
      return "--name-format: a } without its { (write }} for a brace)";
    } else if (c == '{') {
      // Braces do not nest: the content runs to the next '}'.
      const size_t close = format.find('}', i);
      if (close == std::string::npos) return "--name-format: a { without its }";
      std::vector<Alternative> alternatives;
      if (std::string problem = ParseBrace(format.substr(i + 1, close - i - 1), &alternatives);
          !problem.empty()) {
        return problem;
      }
      // Alternatives are tried in order: the first field with a non-empty value, or trailing text,
      // ends the search; with none, nothing is added.
      for (const Alternative& alternative : alternatives) {
        if (alternative.field.empty()) {
          components->back() += alternative.text;
          break;
        }
        const auto found = fields.find(alternative.field);
        if (found != fields.end() && !found->second.empty()) {
          components->back() += Pad(found->second, alternative.width);
          break;
        }
      }
      // A brace counts as content even when it expands to nothing, so "{album}/x" passes the
      // check, and an empty expansion later becomes "_".
      given.back() = true;
      i = close;
    } else if (c == '/') {
      components->emplace_back();
      given.push_back(false);
    } else {
      components->back() += c;
      given.back() = true;
    }
  }
  // A '/' at either end or two in a row leaves a component that received nothing.
  if (std::find(given.begin(), given.end(), false) != given.end()) {
    return "--name-format: \"" + format + "\" has an empty folder or name (a / at an end, or //)";
  }
  return {};
}

bool IsUnsafe(char32_t point) {
  // The test point < 0x20 runs first, so strchr never sees 0, which would match the string's
  // terminator.
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || std::strchr("/\\:*?\"<>|", static_cast<int>(point)) != nullptr;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Windows takes these as devices whatever extension follows them.
bool IsDeviceName(std::string stem) {
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = Upper(stem);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // COM1 to COM9 and LPT1 to LPT9; "COM0" and "COM10" do not match.
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

void TrimEnd(std::string* text) {
  while (!text->empty() && (text->back() == ' ' || text->back() == '.')) text->pop_back();
}

std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) {
    // Empty values are skipped and the rest joined with ", ".
    if (value.empty()) continue;
    if (!out.empty()) out += ", ";
    out += value;
  }
  return out;
}

std::string First(const id3v2::Properties& properties, const char* name) {
  const auto found = properties.find(name);
  // Despite its name, this returns all values of the property joined, or "" when the property is
  // absent.
  return found == properties.end() ? std::string() : Joined(found->second);
}

// "03" -> "3": a number's own digits, so that padding decides its width.
std::string Number(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Text that is not all digits, such as "A" or "1a", is kept as trimmed.
  if (!AllDigits(text)) return text;
  const size_t first = text.find_first_not_of('0');
  // All zeros, "000", gives "0", not "".
  return first == std::string::npos ? "0" : text.substr(first);
}

// "3/12" into its number and total; a total of its own wins over none.
void NumberAndTotal(const std::string& text, const std::string& ownTotal, std::string* number,
                    std::string* total) {
  const size_t slash = text.find('/');
  *number = Number(text.substr(0, slash));
  *total = slash == std::string::npos ? Number(ownTotal) : Number(text.substr(slash + 1));
  // A slash with nothing after it, "3/", also falls back to the separate total: with ownTotal "10"
  // the total is "10".
  if (total->empty()) *total = Number(ownTotal);
}

}  // namespace

std::string CheckNameFormat(const std::string& format) {
  if (format.empty()) return "--name-format needs a format, as '{albumartist}/{album}/{track:02} {title}'";
  // Expand catches a leading '/' as an empty folder, but does not split at '\', so that case is
  // checked here.
  if (format.front() == '/' || format.front() == '\\') {
    return "--name-format makes names under the output folder; it cannot start with a /";
  }
  std::vector<std::string> ignored;
  // With no fields, every field lookup fails, so only the syntax is checked.
  return Expand(format, {}, &ignored);
}

NameFields FieldsFromTags(const id3v2::Properties& properties, const std::string& input) {
  NameFields fields;
  fields["albumartist"] = First(properties, "ALBUMARTIST");
  fields["artist"] = First(properties, "ARTIST");
  fields["album"] = First(properties, "ALBUM");
  fields["title"] = First(properties, "TITLE");
  fields["genre"] = First(properties, "GENRE");
  const std::string trackTotal = First(properties, "TRACKTOTAL");
  NumberAndTotal(First(properties, "TRACKNUMBER"),
                 trackTotal.empty() ? First(properties, "TOTALTRACKS") : trackTotal, &fields["track"],
                 &fields["tracktotal"]);
  const std::string discTotal = First(properties, "DISCTOTAL");
  NumberAndTotal(First(properties, "DISCNUMBER"),
                 discTotal.empty() ? First(properties, "TOTALDISCS") : discTotal, &fields["disc"],
                 &fields["disctotal"]);
  const std::string date = First(properties, "DATE");
  // "2019-05-01" gives "2019"; a date not starting with four digits, such as "05/2019", is kept
  // whole.
  fields["year"] = date.size() >= 4 && AllDigits(date.substr(0, 4)) ? date.substr(0, 4) : date;
  const std::string extension = platform::ToUtf8(platform::FromUtf8(input).extension());
  // ".flac" gives "flac"; a name without an extension gives "".
  fields["ext"] = extension.empty() ? extension : extension.substr(1);
  return fields;
}

std::string SafeNameComponent(const std::string& text, const std::string& suffix) {
  std::string safe;
  for (size_t at = 0; at < text.size();) {
    char32_t point = 0;
    const size_t length = platform::DecodeUtf8(text, at, &point);
    // A zero length from DecodeUtf8 skips one byte, so each broken byte becomes its own '_'.
    if (length == 0 || IsUnsafe(point)) {
      safe += kReplacement;
      at += length == 0 ? 1 : length;
    } else {
      safe.append(text, at, length);
      at += length;
    }
  }
  while (!safe.empty() && safe.front() == ' ') safe.erase(safe.begin());
  TrimEnd(&safe);
  if (!safe.empty() && safe.front() == '.') safe.front() = kReplacement;
  if (safe.empty()) safe = std::string(1, kReplacement);
  const std::string whole = safe + suffix;
  // The stem is measured in the name with its suffix, but ends at most where safe ends: "nul" with
  // ".mp3" gives stem "nul" and "nul_.mp3"; "con.txt" gives "con_.txt".
  const size_t stemEnd = std::min(whole.find('.'), safe.size());
  if (IsDeviceName(whole.substr(0, stemEnd))) safe.insert(stemEnd, 1, kReplacement);
  // A suffix of 255 bytes or more leaves a limit of 1 byte for the text.
  const size_t limit = suffix.size() < kMaxComponentBytes ? kMaxComponentBytes - suffix.size() : 1;
  if (safe.size() > limit) {
    size_t keep = 0;
    // Keeps whole characters only, stopping before the first one that would pass the limit.
    for (size_t at = 0; at < safe.size();) {
      char32_t point = 0;
      const size_t length = platform::DecodeUtf8(safe, at, &point);
      if (at + length > limit) break;
      at += length;
      keep = at;
    }
    safe.resize(keep);
    // The cut can leave blanks or dots at the end, which are trimmed again.
    TrimEnd(&safe);
    if (safe.empty()) safe = std::string(1, kReplacement);
  }
  return safe + suffix;
}

std::string FormatName(const std::string& format, const NameFields& fields,
                       const std::string& extension) {
  std::vector<std::string> components;
  // The error text is ignored: the format must have passed CheckNameFormat first.
  Expand(format, fields, &components);
  std::string path;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i != 0) path += '/';
    // Only the file name, the last component, gets the extension.
    path += SafeNameComponent(components[i], i + 1 == components.size() ? extension : "");
  }
  return path;
}

}  // namespace orvane::encode
