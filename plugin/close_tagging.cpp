#include "plugin/close_tagging.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_name_code_page.h"
#include "plugin/track_text.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_tags.h"

namespace orvane::plugin {
namespace {

// Room for the decimal text of any signed 32-bit number and its terminator.
constexpr int kTrackTextSize = 32;
constexpr size_t kTextItems = 6;

struct TextItem {
  const char16_t* name;
  const char* text;
  bool put;  // the store took the host's text as this item's value
};

// The bytes the store's items take once written as one APE tag's items.
int64_t ItemAreaBytes(tags::FileTags& fileTags) {
  int64_t total = 0;
  for (int32_t i = 0; i < fileTags.itemCount(); ++i) {
    const tags::TagItem* item = fileTags.ItemAt(i);
    if (item != nullptr) total += tags::EncodedSize(item->encodedName(), item->valueSize());
  }
  return total;
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of text kept when it may take at most limit bytes: not inside a
// UTF-8 character. Bytes that are not UTF-8 (kept as the host gave them) are
// cut at limit, no more than three steps back.
size_t CutLength(const char* text, size_t limit) {
  size_t cut = limit;
  for (int step = 0; step < 3 && cut > 0 && IsContinuation(text[cut]); ++step) --cut;
  return IsContinuation(text[cut]) ? limit : cut;
}

// The largest length that, with every longer text cut down to it, takes away
// at least excess bytes: the longest texts are shortened first, and only as
// far as needed.
size_t LevelFor(const size_t* lengths, size_t count, uint64_t excess) {
  const auto removedAt = [&](size_t level) {
    uint64_t removed = 0;
    for (size_t i = 0; i < count; ++i) removed += lengths[i] > level ? lengths[i] - level : 0;
    return removed;
  };
  size_t low = 0;  // removedAt(low) >= excess holds while any text is long enough
  size_t high = 0;
  for (size_t i = 0; i < count; ++i) high = lengths[i] > high ? lengths[i] : high;
  while (low < high) {
    const size_t middle = low + (high - low + 1) / 2;
    if (removedAt(middle) >= excess) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// Shortens the texts that the store took until its items fit the largest item
// area that a scan recognises; a longer tag would be found by no reader, and
// the next commit would put another one behind it.
void FitItemArea(tags::FileTags& fileTags, TextItem (&items)[kTextItems]) {
  const int64_t total = ItemAreaBytes(fileTags);
  if (total <= tags::kMaxItemAreaBytes) return;
  size_t lengths[kTextItems] = {};
  for (size_t i = 0; i < kTextItems; ++i) {
    if (items[i].put) lengths[i] = std::strlen(items[i].text);
  }
  const size_t level =
      LevelFor(lengths, kTextItems, static_cast<uint64_t>(total - tags::kMaxItemAreaBytes));
  for (size_t i = 0; i < kTextItems; ++i) {
    if (lengths[i] <= level) continue;
    const std::string kept(items[i].text, CutLength(items[i].text, level));
    fileTags.PutText(items[i].name, kept.c_str(), true);
  }
}

}  // namespace

void TagFinishedFile(const char* outputPath, const TrackInfo* trackInfo) {
  // The name as Open created the file: every byte of it comes back.
  const std::u16string widePath = platform::AnsiNameToWide(outputPath);
  if (widePath.empty()) return;
  if (trackInfo == nullptr) return;

  // The run has just written every byte of the file: there is no tag to find
  // or strip, and audio that happens to look like one must stay.
  tags::FileTags fileTags(widePath.c_str(), false);
  fileTags.StartUntagged();
  const char* const given[kTextItems] = {trackInfo->title, trackInfo->artist, trackInfo->album,
                                         trackInfo->genre, trackInfo->year,   trackInfo->comment};
  std::string texts[kTextItems];
  for (size_t i = 0; i < kTextItems; ++i) texts[i] = TrackTextAsUtf8(given[i]);
  // A null text stays null: the store then has no such item.
  const auto text = [&](size_t i) { return given[i] == nullptr ? nullptr : texts[i].c_str(); };
  TextItem items[kTextItems] = {
      {u"Title", text(0), false}, {u"Artist", text(1), false}, {u"Album", text(2), false},
      {u"Genre", text(3), false}, {u"Year", text(4), false},   {u"Comment", text(5), false},
  };
  // Results of the puts and the commit are not examined: whatever can be
  // written stays, and nobody is told.
  for (TextItem& item : items) {
    item.put = fileTags.PutText(item.name, item.text, true) == 0 && item.text != nullptr &&
               *item.text != 0;
  }
  char trackText[kTrackTextSize] = {};
  std::snprintf(trackText, sizeof trackText, "%d", static_cast<int>(trackInfo->trackNumber));
  fileTags.PutText(u"Track", trackText, true);
  FitItemArea(fileTags, items);
  fileTags.AppendTag();
}

}  // namespace orvane::plugin
