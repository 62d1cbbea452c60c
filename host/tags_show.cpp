/*
 * Renders the tags loaded into a FileTags either as a readable listing or as one JSON object. Both
 * walk the items by slot index. For each item, both ask ValueText whether the value can be shown
 * as decoded text. The listing shows a value that ValueText declines only as hex, cut to 32 bytes,
 * while the JSON always carries every byte as hex.
 */
#include "host/tags_show.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/tags_json.h"

namespace orvane::host {

namespace {

// From this APE version on, ValueText treats an item whose kind bits are set as raw bytes rather
// than text.
constexpr int32_t kApeVersionUtf8 = 2000;
constexpr int32_t kShownBinaryBytes = 32;  // more is shown as "..."

// The value as text, or nothing when ReadWide would hand out raw bytes.
std::optional<std::u16string> ValueText(tags::FileTags& tags, const tags::TagItem& item) {
  // An item with any kind bit set, in a tag of version 2000 or later, is not decoded, so it is
  // shown as bytes.
  if ((item.flags() & tags::kItemKindMask) != 0 && tags.apeVersion() >= kApeVersionUtf8) {
    return std::nullopt;
  }
  // Decoding never makes more units than there are bytes.
  std::vector<char16_t> buffer(static_cast<size_t>(item.valueSize()) + 2);
  auto length = static_cast<int32_t>(buffer.size());
  if (tags.ReadWide(item.name(), buffer.data(), &length) != 0) return std::nullopt;
  // The text ends at the first null unit in the buffer.
  return std::u16string(buffer.data());
}

std::string Flags(uint32_t flags) {
  char text[16];
  // The flags are shown as eight zero-padded hex digits, for example 2 becomes 0x00000002.
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(flags));
  return text;
}

}  // namespace

std::string ShowText(tags::FileTags& tags) {
  std::string out;
  const int32_t bytes = tags.TagBytes();
  // ID3v1 is checked first, so a file that has both an ID3v1 block and an APE version is described
  // as ID3v1.
  if (tags.hasId3v1()) {
    out += "ID3v1 block, " + std::to_string(bytes) + " bytes";
  } else if (tags.apeVersion() != -1) {
    out += "APE tag version " + std::to_string(tags.apeVersion()) + ", " + std::to_string(bytes) +
           " bytes";
  } else {
    out += "no tags";
  }
  const int32_t count = tags.itemCount();
  out += ", " + std::to_string(count) + (count == 1 ? " item\n" : " items\n");
  for (int32_t i = 0; i < count; ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    out += "  " + JsonString(item.name()) + " = ";
    if (const auto text = ValueText(tags, item)) {
      out += JsonString(*text);
    } else {
      // For example, a 100-byte value prints "<100 bytes> ", then the hex of its first 32 bytes,
      // then "...".
      const int32_t shown = std::min(item.valueSize(), kShownBinaryBytes);
      out += "<" + std::to_string(item.valueSize()) + " bytes> " + Hex(item.value(), shown);
      if (shown < item.valueSize()) out += "...";
    }
    if (item.flags() != 0) out += "  (flags " + Flags(item.flags()) + ")";
    out += '\n';
  }
  return out;
}

std::string ShowJson(tags::FileTags& tags) {
  std::string out = "{\"tagBytes\": " + std::to_string(tags.TagBytes()) +
                    ", \"apeVersion\": " + std::to_string(tags.apeVersion()) +
                    ", \"hasId3v1\": " + (tags.hasId3v1() ? "true" : "false") + ", \"items\": [";
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    if (i > 0) out += ", ";
    out += "{\"name\": " + JsonString(item.name()) + ", \"flags\": " + std::to_string(item.flags()) +
           ", \"size\": " + std::to_string(item.valueSize());
    if (const auto text = ValueText(tags, item)) out += ", \"text\": " + JsonString(*text);
    // The hex field is written for every item, including those that also got a text field.
    out += ", \"hex\": \"" + Hex(item.value(), item.valueSize()) + "\"}";
  }
  out += "]}\n";
  return out;
}

}  // namespace orvane::host
