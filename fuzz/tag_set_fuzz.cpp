// The path users drive with `orvane-tags set`: scan a file, put items, commit
// the tag; over files as other taggers write them. The input describes the
// file: an optional ID3v2 tag at the start, audio, then an APE tag with or
// without a header, optionally behind an older stacked APE tag and in front
// of an ID3v1 block (with a Lyrics3 block between them when a byte after the
// puts says so), all rendered here byte by byte; then the items to put.
// An input may also spoil one byte of the tags.
//
// Whatever happens, the file never grows by more than the new tag, and a
// commit that succeeds reads back, on a second scan, as the store that wrote
// it, holding every put. For files whose tags are sound, nothing in front of
// the tags ever changes, and a set that fails leaves the file as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "apps/tags_tool/set/set.h"
#include "fuzz/file_tags_checks.h"
#include "fuzz/fuzz_check.h"
#include "platform/code_page.h"
#include "tags/id3v1_block.h"
#include "tests/support/tag_bytes.h"

namespace tags = orvane::tags;
namespace test_support = orvane::test_support;
namespace {

// Bytes of the input, then zeros once it runs out.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  std::string Bytes(size_t count) {
    std::string out;
    while (out.size() < count && pos_ < size_) out.push_back(static_cast<char>(data_[pos_++]));
    return out;
  }
  bool empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Item {
  std::string name;
  std::string value;
  uint32_t flags = 0;
};

// A key other taggers write: 2 to 9 printable ASCII characters.
std::string ItemName(InputReader& in) {
  std::string name(2 + in.Byte() % 8, ' ');
  for (char& c : name) c = static_cast<char>(0x20 + in.Byte() % 95);
  return name;
}

std::string AsString(const test_support::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// An APEv2 tag as common taggers write it: header flags 0xA0000000, footer
// 0x80000000 when there is a header, 0 when not.
std::string ApeTag(const std::vector<Item>& items, uint32_t version, bool withHeader) {
  using test_support::Footer;
  std::string area;
  for (const Item& item : items) area += AsString(test_support::Item(item.name, item.value, item.flags));
  const auto tagSize = static_cast<int32_t>(area.size() + 32);
  const auto count = static_cast<int32_t>(items.size());
  const auto v = static_cast<int32_t>(version);
  std::string tag;
  if (withHeader) tag = AsString(Footer(tagSize, count, 0xA0000000u, v));
  tag += area;
  tag += AsString(Footer(tagSize, count, withHeader ? 0x80000000u : 0u, v));
  return tag;
}

std::string Id3v1Block(InputReader& in) {
  std::string block = "TAG";
  for (const size_t width : {30, 30, 30, 4, 30}) {
    std::string field = in.Bytes(in.Byte() % (width + 1));
    field.resize(width, '\0');
    block += field;
  }
  block.push_back(static_cast<char>(in.Byte()));
  return block;
}

// One item at least: taggers drop an empty tag rather than write one.
std::vector<Item> Items(InputReader& in, size_t most) {
  std::vector<Item> items(1 + in.Byte() % most);
  for (Item& item : items) {
    item.name = ItemName(in);
    const uint8_t kind = in.Byte();
    item.flags = kind & 7;  // read-only, and text, binary or locator
    item.value = in.Bytes(in.Byte() % 40);
  }
  return items;
}

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return folded;
}

// The names and values that `orvane-tags set` is given, as on a command line;
// *lastPut gets the value that each name (case folded) ends with.
std::vector<orvane::tags_tool::ItemPut> Puts(InputReader& in,
                                             std::map<std::string, std::string>* lastPut) {
  std::vector<orvane::tags_tool::ItemPut> puts;
  const size_t putCount = 1 + in.Byte() % 6;
  for (size_t i = 0; i < putCount; ++i) {
    std::string name = ItemName(in);
    // A command-line argument: any bytes but zero.
    std::string value = in.Bytes(in.Byte() % 50);
    value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
    // The tool takes no reserved key.
    if (orvane::tags_tool::IsReservedItemName(name)) continue;
    (*lastPut)[Folded(name)] = value;
    puts.push_back({std::move(name), std::move(value)});
  }
  return puts;
}

// Each name's last value is in the store under that name, whatever its case;
// an empty value removed it.
void CheckPutsStored(tags::FileTags& fileTags,
                     const std::map<std::string, std::string>& lastPut) {
  for (const auto& [folded, value] : lastPut) {
    bool found = false;
    for (int32_t i = 0; i < fileTags.itemCount(); ++i) {
      std::string name;
      for (const char16_t* c = fileTags.ItemAt(i)->name(); *c != 0; ++c) name.push_back(static_cast<char>(*c));
      if (Folded(name) != folded) continue;
      found = true;
      const tags::TagItem& item = *fileTags.ItemAt(i);
      FUZZ_CHECK(std::string(reinterpret_cast<const char*>(item.value()), static_cast<size_t>(item.valueSize())) == value);
    }
    FUZZ_CHECK(found == !value.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t shape = in.Byte();
  const bool withHeader = shape & 1;
  const bool withId3v1 = shape & 2;
  const bool stacked = shape & 4;
  const uint32_t version = shape & 8 ? 1000 : 2000;
  const bool withId3v2 = shape & 16;
  const bool asId3v1 = shape & 32;
  const bool spoiled = shape & 128;
  const orvane::platform::ScopedAnsiCodePage pin(
      shape & 64 ? orvane::platform::kCodePageUtf8 : orvane::platform::kCodePageWindows1252);
  const uint16_t spoilAt = in.Word();
  const uint8_t spoilWith = in.Byte();

  // In front of the tags: bytes below 0x40, which no tag marker holds.
  std::string front;
  if (withId3v2) front = std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
  for (std::string audio = in.Bytes(in.Byte()); char c : audio) front.push_back(static_cast<char>(c & 0x3F));

  std::string apeTags;
  if (stacked) apeTags += ApeTag(Items(in, 4), version, !withHeader);
  apeTags += ApeTag(Items(in, 12), version, withHeader);
  const std::string block = withId3v1 ? Id3v1Block(in) : std::string();

  std::map<std::string, std::string> lastPut;  // folded name -> value
  const std::vector<orvane::tags_tool::ItemPut> puts = Puts(in, &lastPut);
  if (puts.empty()) return 0;
  // A byte after the puts (none in older inputs) puts a Lyrics3 block between
  // the APE tags and the ID3v1 block, as other taggers do.
  std::string lyrics;
  if (withId3v1 && (in.Byte() & 1) != 0) {
    std::string text = in.Bytes(5);
    text.resize(5, ' ');
    const std::string body = "LYRICSBEGININD0000210LYR00005" + text;
    char digits[8] = {};
    std::snprintf(digits, sizeof digits, "%06zu", body.size());
    lyrics = body + digits + "LYRICS200";
  }
  std::string tail = apeTags + lyrics + block;
  if (spoiled && !tail.empty()) tail[spoilAt % tail.size()] = static_cast<char>(spoilWith);

  const std::vector<uint8_t> before(front.begin(), front.end());
  test_support::MemoryFile file(before);
  file.bytes.insert(file.bytes.end(), tail.begin(), tail.end());
  const std::vector<uint8_t> whole = file.bytes;

  tags::FileTags fileTags(&file, true);
  size_t failedPut = 0;
  const orvane::tags_tool::SetOutcome result =
      orvane::tags_tool::SetItems(file, fileTags, puts, !asId3v1, asId3v1, &failedPut);
  const bool done = result == orvane::tags_tool::SetOutcome::kDone;
  const int64_t tagSize = fileTags.itemCount() == 0 ? 0 : orvane::fuzz::TagSize(fileTags, asId3v1);
  FUZZ_CHECK(file.bytes.size() <= whole.size() + static_cast<size_t>(tagSize));
  FUZZ_CHECK(file.position == 0);

  if (done) {
    if (!asId3v1) {
      // Every put is in the store that was written, and a second scan loads it.
      CheckPutsStored(fileTags, lastPut);
      orvane::fuzz::CheckReadsBack(file, fileTags);
    }
  }
  if (spoiled) return 0;
  // Sound tags: the front stays, and a refused set changes nothing.
  FUZZ_CHECK(file.bytes.size() >= before.size());
  FUZZ_CHECK(std::equal(before.begin(), before.end(), file.bytes.begin()));
  if (!done) FUZZ_CHECK(file.bytes == whole);
  if (done) {
    // The lyrics stay, in front of an ID3v1 block (one that says nothing when
    // the store is empty).
    const int64_t behind =
        orvane::fuzz::BytesBehindTag(static_cast<int64_t>(lyrics.size()), asId3v1, tagSize);
    FUZZ_CHECK(file.bytes.size() == before.size() + static_cast<size_t>(tagSize + behind));
    if (!lyrics.empty()) {
      const uint8_t* end = file.bytes.data() + file.bytes.size();
      FUZZ_CHECK(tags::IsId3v1Marker(end - tags::kId3v1Bytes));
      const uint8_t* lyricsKept = end - tags::kId3v1Bytes - static_cast<std::ptrdiff_t>(lyrics.size());
      FUZZ_CHECK(std::string(lyricsKept, end - tags::kId3v1Bytes) == lyrics);
    }
  }
  return 0;
}
