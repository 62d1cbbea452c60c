/*
 * Renders one file's tags, together with the extra facts found about the file, as readable lines
 * or as one JSON object. ShowText and ShowJson both walk the store's items in slot order. They
 * decode each value through ValueText or ValueParts, which pick ANSI or UTF-8 from EncodingOf and
 * give nothing for raw binary. The readable listing then adds the ReplayGain line, the load and
 * size notes, the ID3v2 frames and the disagreements. The code here only reads the store and the
 * facts.
 */
#include "apps/tags_tool/show/show.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "apps/tags_tool/kinds/binary_move.h"
#include "apps/tags_tool/show/json.h"
#include "audio/replay_gain.h"
#include "platform/text_convert.h"
#include "platform/unicode.h"

namespace orvane::tags_tool {

namespace {

constexpr int32_t kShownBinaryBytes = 32;  // more is shown as "..."
constexpr uint32_t kKindShift = 1;
constexpr uint32_t kKindLocator = 2;  // flags bits 1-2: 0 text, 1 binary, 2 locator
constexpr const char* kKindNames[] = {"text", "binary", "locator", "reserved"};

// Masks the kind bits and shifts them down to an index into kKindNames: flags 0x4 gives 2, a
// locator.
uint32_t Kind(const tags::TagItem& item) { return (item.flags() & tags::kItemKindMask) >> kKindShift; }

// The value's text up to its first zero byte, or nothing when it is not
// text. UTF-8 through the full decoder, so that a character beyond U+FFFF
// shows as itself (the tag component's own decoding takes three bytes at
// most); a byte that is no UTF-8 shows as U+FFFD.
std::optional<std::u16string> ValueText(tags::FileTags& tags, const tags::TagItem& item) {
  const tags::ValueEncoding encoding = tags.EncodingOf(item);
  if (encoding == tags::ValueEncoding::kRaw) return std::nullopt;
  // Every value is followed by two zero bytes.
  const char* text = reinterpret_cast<const char*>(item.value());
  return encoding == tags::ValueEncoding::kAnsi ? platform::AnsiToWide(text)
                                                : platform::Utf8TextToWide(text);
}

// The parts of the value between zero bytes (the way APEv2 keeps several
// values under one name), each decoded as the item's text; a locator's parts
// are UTF-8. Nothing for binary data.
std::optional<std::vector<std::u16string>> ValueParts(tags::FileTags& tags,
                                                      const tags::TagItem& item) {
  tags::ValueEncoding encoding = tags.EncodingOf(item);
  // EncodingOf calls a locator raw, but its text is UTF-8, so it is decoded as such; other raw
  // items stay binary.
  if (encoding == tags::ValueEncoding::kRaw) {
    if (Kind(item) != kKindLocator) return std::nullopt;
    encoding = tags::ValueEncoding::kUtf8;
  }
  std::vector<std::u16string> parts;
  const auto* bytes = reinterpret_cast<const char*>(item.value());
  const auto size = static_cast<size_t>(item.valueSize());
  // Splits at every zero byte. "A\0B" gives two parts, a trailing zero gives an empty last part,
  // and an empty value gives one empty part.
  for (size_t start = 0;;) {
    const size_t end = std::find(bytes + start, bytes + size, '\0') - bytes;
    const std::string part(bytes + start, end - start);
    parts.push_back(encoding == tags::ValueEncoding::kAnsi ? platform::AnsiToWide(part.c_str())
                                                          : platform::Utf8TextToWide(part));
    if (end == size) break;
    start = end + 1;
  }
  return parts;
}

std::string Flags(uint32_t flags) {
  char text[16];
  // %08x pads to eight hex digits, so flags 1 prints as "0x00000001".
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(flags));
  return text;
}

std::string Id3v2Version(const id3v2::Id3v2Header& header) {
  return "2." + std::to_string(header.major) + "." + std::to_string(header.revision);
}

std::string Plural(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The checks run from the fullest description down. An apeVersion of -1 is read as no APE tag.
std::string Found(tags::FileTags& tags, const FileFacts& facts) {
  const std::string bytes = ", " + std::to_string(tags.TagBytes()) + " bytes";
  const std::string ape = "APE tag version " + std::to_string(tags.apeVersion());
  if (tags.hasId3v1() && tags.apeVersion() != -1) return ape + " and ID3v1 block" + bytes;
  if (tags.hasId3v1()) return "ID3v1 block" + bytes;
  if (tags.apeVersion() != -1) return ape + bytes;
  // An ID3v2 tag is a tag: "no tags" would tell the user otherwise.
  return facts.id3v2 ? "no APE tag or ID3v1 block at the end" : "no tags";
}

// An item's text as UTF-8, or "" when it is absent or not text.
std::string ItemText(tags::FileTags& tags, const char16_t* name) {
  const tags::TagItem* item = tags.ItemNamed(name);
  if (item == nullptr) return {};
  const std::optional<std::u16string> text = ValueText(tags, *item);
  return text ? platform::WideTextToUtf8(*text) : std::string();
}

// "replay gain: track -6.48 dB, peak 0.988525; album ..." from the items, as
// a player would take them; "" when there are none.
std::string GainLine(tags::FileTags& tags) {
  std::string line;
  const struct {
    const char* label;
    const char16_t* gain;
    const char16_t* peak;
  } pairs[] = {{"track", audio::kTrackGainItem, audio::kTrackPeakItem},
               {"album", audio::kAlbumGainItem, audio::kAlbumPeakItem}};
  for (const auto& pair : pairs) {
    const std::string gain = ItemText(tags, pair.gain);
    const std::string peak = ItemText(tags, pair.peak);
    // A pair with neither item is left out. A pair with only one of the two still shows, with "no
    // gain" or "none" in place of the missing one.
    if (gain.empty() && peak.empty()) continue;
    line += line.empty() ? "replay gain: " : "; ";
    line += pair.label;
    line += " " + (gain.empty() ? std::string("no gain") : gain);
    line += ", peak " + (peak.empty() ? std::string("none") : peak);
  }
  // The newline is added only when something was written, so a file without gain items adds
  // nothing to the listing.
  return line.empty() ? line : line + "\n";
}

// A JSON string literal for UTF-8 text.
std::string Utf8Json(const std::string& text) {
  return JsonString(platform::Utf8TextToWide(text));
}

// The ID3v2 tag's frames, one a line, or a note on why they cannot be shown.
std::string Id3v2Lines(const FileFacts& facts) {
  if (!facts.id3v2) return {};
  const std::string tag = "ID3v" + Id3v2Version(*facts.id3v2) + " tag of " +
                          std::to_string(facts.id3v2->tagBytes) + " bytes";
  // When the frames could not be read, only a note with the reason is printed, not the frames.
  if (!facts.kinds.id3v2Problem.empty()) {
    return "note: an " + tag + " starts the file; its frames cannot be read: " +
           facts.kinds.id3v2Problem + "\n";
  }
  const auto& frames = facts.kinds.id3v2Tag.frames;
  std::string out = tag + " at the start, " + Plural(static_cast<int32_t>(frames.size()), "frame", "frames") + "\n";
  for (const id3v2::Frame& frame : frames) out += "  " + frame.id + " = " + Utf8Json(frame.text) + "\n";
  return out;
}

}  // namespace

std::string NotMpegText(FileFormat format) {
  return "it is " + FormatText(format) +
         ", not an MP3: orvane-tags shows and edits the tags of MP3 files only\n";
}

std::string NotMpegJson(FileFormat format) {
  return "{\"mp3\": false, \"file\": " + Utf8Json(FormatText(format)) + "}\n";
}

std::string LoadEndReason(const tags::ApeLoad& load) {
  // itemsRead + 1 names the item that stopped the load, counting from one: after 3 items were
  // read, item 4 is reported. kNone and kComplete fall through to the empty string.
  switch (load.end) {
    case tags::ApeLoadEnd::kBadItem:
      return "item " + std::to_string(load.itemsRead + 1) +
             " cannot be read: a name that is not printable ASCII, or a size beyond the tag";
    case tags::ApeLoadEnd::kStoreFull:
      return "this tool holds at most " + std::to_string(tags::kMaxItems) + " items";
    case tags::ApeLoadEnd::kRefused:
      return "item " + std::to_string(load.itemsRead + 1) + " repeats the name of a read-only item";
    case tags::ApeLoadEnd::kNameRepeated:
      return "item " + std::to_string(load.itemsRead + 1) +
             " repeats the name of an item before it in another case";
    case tags::ApeLoadEnd::kNoMemory:
      return "out of memory";
    case tags::ApeLoadEnd::kUnreadable:
      return "the tag's items could not be read from the file";
    case tags::ApeLoadEnd::kNone:
    case tags::ApeLoadEnd::kComplete:
      break;
  }
  return std::string();
}

std::string ShowText(tags::FileTags& tags, const FileFacts& facts) {
  std::string out = Found(tags, facts);
  const int32_t count = tags.itemCount();
  out += ", " + Plural(count, "item", "items") + "\n";
  for (int32_t i = 0; i < count; ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    out += "  " + JsonString(item.name()) + " = ";
    // Text, multi-value and locator items print their parts as JSON strings joined by ", ". Binary
    // items print their size and at most kShownBinaryBytes bytes in hex, with "..." when more
    // bytes follow.
    if (const auto parts = ValueParts(tags, item)) {
      if (Kind(item) == kKindLocator) out += "<locator> ";
      for (size_t p = 0; p < parts->size(); ++p) out += (p > 0 ? ", " : "") + JsonString((*parts)[p]);
    } else {
      const int32_t shown = std::min(item.valueSize(), kShownBinaryBytes);
      // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about a
      // literal prepended to a temporary string.
      out += '<';
      out += std::to_string(item.valueSize());
      out += " bytes> ";
      out += Hex(item.value(), shown);
      if (shown < item.valueSize()) out += "...";
    }
    // The flags are printed only when some bit is set, so plain text items carry no suffix.
    if (item.flags() != 0) out += "  (flags " + Flags(item.flags()) + ")";
    out += '\n';
  }
  out += GainLine(tags);
  const tags::ApeLoad& load = tags.apeLoad();
  if (load.stoppedEarly()) {
    out += "note: only " + std::to_string(load.itemsRead) + " of the " +
           std::to_string(load.itemsCounted) + " items of the APE tag were loaded (" +
           LoadEndReason(load) + "); set refuses to write, which would lose the rest\n";
  }
  if (facts.oversizeApeTag > 0) {
    out += "note: an APE tag of " + std::to_string(facts.oversizeApeTag) +
           " bytes, larger than this tool reads, ends the file; it is neither shown nor "
           "stripped, and set refuses to write behind it\n";
  }
  if (HasBinaryItem(tags)) {
    out += "note: binary item in the APE tag: players built on FFmpeg may take it for audio; "
           "set --move-binary-to-id3v2 moves pictures into the ID3v2 tag\n";
  }
  out += Id3v2Lines(facts);
  // Each disagreement prints its sources as a source name followed by the quoted value, separated
  // by ", ".
  for (const Disagreement& d : facts.disagreements) {
    out += "disagree: " + d.property + ":";
    for (size_t i = 0; i < d.values.size(); ++i) {
      out += (i > 0 ? ", " : " ") + d.values[i].first + " " + Utf8Json(d.values[i].second);
    }
    out += '\n';
  }
  if (facts.noAudio) {
    out += "note: the file holds no MPEG audio, only tags; set, strip, sync and gain refuse it\n";
  }
  if (!facts.id3v2) {
    out += "note: no ID3v2 tag: players that read only ID3v2 (Windows, Android, FFmpeg-based "
           "players) show nothing for this file\n";
  }
  return out;
}

std::string ShowJson(tags::FileTags& tags, const FileFacts& facts) {
  // Fields are written in a fixed order. apeVersion is written as is, so -1 reaches the JSON when
  // there is no APE tag.
  std::string out = "{\"tagBytes\": " + std::to_string(tags.TagBytes()) +
                    ", \"apeVersion\": " + std::to_string(tags.apeVersion()) +
                    ", \"hasId3v1\": " + (tags.hasId3v1() ? "true" : "false") + ", \"items\": [";
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    if (i > 0) out += ", ";
    out += "{\"name\": " + JsonString(item.name()) + ", \"flags\": " + std::to_string(item.flags()) +
           ", \"size\": " + std::to_string(item.valueSize());
    // A text item gets both text and values: text stops at the first zero byte, while values
    // splits at each one. hex is written for every item.
    if (const auto text = ValueText(tags, item)) out += ", \"text\": " + JsonString(*text);
    out += ", \"hex\": \"" + Hex(item.value(), item.valueSize()) + "\"";
    out += ", \"kind\": \"" + std::string(kKindNames[Kind(item)]) + "\"";
    if (const auto parts = ValueParts(tags, item)) {
      out += ", \"values\": [";
      for (size_t p = 0; p < parts->size(); ++p) out += (p > 0 ? ", " : "") + JsonString((*parts)[p]);
      out += "]";
    }
    out += "}";
  }
  out += "], \"apeLoad\": ";
  const tags::ApeLoad& load = tags.apeLoad();
  // kNone gives null. Any other end gives an object whose "complete" is false only when the load
  // stopped early.
  if (load.end == tags::ApeLoadEnd::kNone) {
    out += "null";
  } else {
    out += std::string("{\"complete\": ") + (load.stoppedEarly() ? "false" : "true") +
           ", \"itemsCounted\": " + std::to_string(load.itemsCounted) +
           ", \"itemsRead\": " + std::to_string(load.itemsRead) + "}";
  }
  out += ", \"oversizeApeTag\": " + std::to_string(facts.oversizeApeTag) + ", \"id3v2\": ";
  if (facts.id3v2) {
    out += "{\"version\": \"" + Id3v2Version(*facts.id3v2) +
           "\", \"bytes\": " + std::to_string(facts.id3v2->tagBytes);
    // frames is left out, not emptied, when the frames could not be read, so an empty list means a
    // readable tag with no frames.
    if (facts.kinds.id3v2Problem.empty()) {
      out += ", \"frames\": [";
      const auto& frames = facts.kinds.id3v2Tag.frames;
      for (size_t i = 0; i < frames.size(); ++i) {
        out += (i > 0 ? ", " : "") + std::string("{\"id\": ") + Utf8Json(frames[i].id) +
               ", \"text\": " + Utf8Json(frames[i].text) + "}";
      }
      out += "]";
    }
    out += "}";
  } else {
    out += "null";
  }
  out += ", \"disagree\": [";
  for (size_t i = 0; i < facts.disagreements.size(); ++i) {
    const Disagreement& d = facts.disagreements[i];
    out += (i > 0 ? ", " : "") + std::string("{\"property\": ") + Utf8Json(d.property) +
           ", \"values\": {";
    // Each pair becomes one member of the values object, with the source name as its key.
    for (size_t v = 0; v < d.values.size(); ++v) {
      out += (v > 0 ? ", " : "") + Utf8Json(d.values[v].first) + ": " + Utf8Json(d.values[v].second);
    }
    out += "}}";
  }
  out += "]";
  out += "}\n";
  return out;
}

}  // namespace orvane::tags_tool
