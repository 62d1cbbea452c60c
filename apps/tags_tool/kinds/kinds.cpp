/*
 * Gathers one file's tag values per kind (APE, ID3v1 and ID3v2) into a property map each, and
 * finds the properties on which the present kinds disagree. ReadKinds cuts each end tag's bytes
 * out of the file and loads them alone in a BytesFile. ID3v2 is read from the path. Disagreements
 * compares joined values, reduced to what an ID3v1 block could hold whenever one side is that
 * block.
 */
#include "apps/tags_tool/kinds/kinds.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "apps/tags_tool/file_access/bytes_file.h"
#include "id3v2/property_names.h"
#include "platform/text_convert.h"
#include "platform/unicode.h"
#include "tags/file_tail.h"
#include "tags/id3v1_block.h"

namespace orvane::tags_tool {
namespace {

// Returns empty both for an empty range and for a failed or short read, and callers treat both as
// no values.
std::vector<uint8_t> BytesAt(platform::ByteFile& file, int32_t from, int32_t to) {
  std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
  int32_t got = 0;
  file.Seek(from, platform::kSeekBegin);
  if (bytes.empty() || file.Read(bytes.data(), to - from, &got) != 0 || got != to - from) {
    return {};
  }
  return bytes;
}

// The values of a tag cut out of the file, loaded on its own.
id3v2::Properties LoadedAlone(std::vector<uint8_t> bytes) {
  // An empty cut gives no properties, rather than loading an empty file.
  if (bytes.empty()) return {};
  BytesFile alone(std::move(bytes));
  tags::FileTags tags(&alone, true);
  return StoreProperties(tags);
}

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : "/") + value;
  return text;
}

// The width of the block's field for a property, 0 for those it has none for.
int32_t Id3v1Width(const std::string& property) {
  if (property == "TITLE" || property == "ARTIST" || property == "ALBUM") {
    return tags::kId3v1TextWidth;
  }
  if (property == "COMMENT") return tags::kId3v1CommentWidth;
  if (property == "DATE") return tags::kId3v1YearWidth;
  return 0;
}

// What the block would hold for text: the field's bytes, the track or genre
// byte.
std::string AsInBlock(const std::string& property, const std::string& text) {
  const std::u16string wide = platform::Utf8TextToWide(text);
  // The track and the genre are compared as the byte the block would store, written in decimal.
  if (property == "TRACKNUMBER") return std::to_string(tags::TrackByteFromText(wide.c_str()));
  if (property == "GENRE") return std::to_string(tags::GenreByteFromText(wide.c_str()));
  const int32_t width = Id3v1Width(property);
  // A comment read from an ID3v1.0 block may be 30 bytes: compare the 28 we
  // would write.
  return width > 0 ? tags::Id3v1FieldText(wide.c_str(), width) : text;
}

bool Agree(const std::string& property, const std::string& a, bool aIsBlock, const std::string& b,
           bool bIsBlock) {
  // Two non-block kinds must match exactly. When either side is the block, both sides are reduced
  // to block form first, so text cut to the field's width does not count as a difference.
  if (!aIsBlock && !bIsBlock) return a == b;
  return AsInBlock(property, a) == AsInBlock(property, b);
}

}  // namespace

id3v2::Properties StoreProperties(tags::FileTags& tags) {
  id3v2::Properties out;
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    // Only text items, whose kind bits are zero, are taken. Binary and locator items are skipped,
    // as are items of raw encoding.
    if ((item.flags() & tags::kItemKindMask) != 0) continue;
    const tags::ValueEncoding encoding = tags.EncodingOf(item);
    if (encoding == tags::ValueEncoding::kRaw) continue;
    const std::string name = platform::WideTextToUtf8(item.name());
    // Several items that map to the same property append to one list.
    std::vector<std::string>& values = out[id3v2::PropertyForApeItem(name)];
    const auto* bytes = reinterpret_cast<const char*>(item.value());
    const auto size = static_cast<size_t>(item.valueSize());
    // The value is split at each zero byte: "A\0B" gives "A" and "B", an empty value gives one
    // empty string, and a trailing zero gives a trailing empty string.
    for (size_t start = 0;;) {
      const size_t end = std::find(bytes + start, bytes + size, '\0') - bytes;
      const std::string part(bytes + start, end - start);
      values.push_back(encoding == tags::ValueEncoding::kAnsi
                           ? platform::WideTextToUtf8(platform::AnsiToWide(part.c_str()))
                           : part);
      if (end >= size) break;
      start = end + 1;
    }
  }
  return out;
}

FileKinds ReadKinds(const std::string& path, platform::ByteFile& file, tags::FileTags& tags) {
  FileKinds kinds;
  kinds.ape.present = tags.apeVersion() != -1;
  kinds.id3v1.present = tags.hasId3v1();
  const int32_t size = file.Size();
  const tags::FileTail tail = tags::FindFileTail(&file, size);
  if (kinds.id3v1.present) {
    kinds.id3v1.values = LoadedAlone(BytesAt(file, size - tags::kId3v1Bytes, size));
  }
  if (kinds.ape.present) {
    // When the tail scan reports a fault, the APE values come from the whole store instead of a
    // cut.
    if (tail.fault != tags::TailFault::kNone) {
      kinds.ape.values = StoreProperties(tags);
    } else {
      // The APE tag ends where the next end tag starts: at the end of the file without an ID3v1
      // block, else at the Lyrics block when there is one, else at the ID3v1 block.
      const int32_t apeEnd = !kinds.id3v1.present ? size
                             : tail.lyricsBytes > 0 ? tail.lyricsAt
                                                    : size - tags::kId3v1Bytes;
      kinds.ape.values = LoadedAlone(BytesAt(file, tail.audioEnd, apeEnd));
    }
  }
  // When the read fails, id3v2.present stays false and the reason is kept in id3v2Problem.
  if (id3v2::ReadTag(path, &kinds.id3v2Tag, &kinds.id3v2Problem)) {
    kinds.id3v2.present = kinds.id3v2Tag.present;
    kinds.id3v2.values = kinds.id3v2Tag.values.properties;
  }
  return kinds;
}

std::vector<Disagreement> Disagreements(const FileKinds& kinds) {
  const std::pair<const char*, const KindValues*> all[] = {
      {"APE", &kinds.ape}, {"ID3v1", &kinds.id3v1}, {"ID3v2", &kinds.id3v2}};
  std::vector<std::string> properties;
  for (const auto& [name, kind] : all) {
    for (const auto& [property, values] : kind->values) properties.push_back(property);
  }
  std::sort(properties.begin(), properties.end());
  // The union of property names from all three kinds, sorted and without duplicates, so the result
  // comes in name order.
  properties.erase(std::unique(properties.begin(), properties.end()), properties.end());

  std::vector<Disagreement> out;
  for (const std::string& property : properties) {
    Disagreement d{property, {}};
    std::vector<bool> isBlock;
    for (const auto& [name, kind] : all) {
      const auto found = kind->values.find(property);
      // A kind that is absent or lacks the property is skipped. A property that only one kind
      // holds never differs.
      if (!kind->present || found == kind->values.end()) continue;
      d.values.emplace_back(name, Joined(found->second));
      // isBlock runs parallel to d.values and marks the ID3v1 entry.
      isBlock.push_back(kind == &kinds.id3v1);
    }
    bool differ = false;
    // Each value is compared with the first one only.
    for (size_t i = 1; i < d.values.size(); ++i) {
      if (!Agree(property, d.values[0].second, isBlock[0], d.values[i].second, isBlock[i])) {
        differ = true;
      }
    }
    if (differ) out.push_back(std::move(d));
  }
  return out;
}

}  // namespace orvane::tags_tool
