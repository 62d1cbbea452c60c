/*
 * Checks item names from the command line, applies NAME=VALUE puts to a FileTags store, commits
 * the store to the file, and works out what an ID3v1 block would not hold. SetItems runs PutItems,
 * then runs CommitItems only when every put succeeded, so a refused or failed put never reaches
 * the file. Id3v1Misfit reads the store as it stands. Id3v1Losses looks only at the puts, so it
 * can run before anything is changed.
 */
#include "apps/tags_tool/set/set.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/id3v1_code_page.h"
#include "platform/text_convert.h"
#include "platform/unicode.h"
#include "tags/ascii_case.h"
#include "tags/id3v1_block.h"

namespace orvane::tags_tool {

namespace {

constexpr size_t kMinNameLength = 2;
constexpr size_t kMaxNameLength = 255;

}  // namespace

bool IsGoodItemName(std::string_view name) {
  // Length counts bytes and the test runs on each char. Any byte of a multi-byte UTF-8 sequence
  // falls outside 0x20-0x7E, whether char is signed or not, so it fails the name. Example: "Ab"
  // passes, while "A" and "A\t" fail.
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsReservedItemName(std::string_view name) {
  // fold lowers only A-Z, so the match ignores ASCII case and is exact for everything else. "tag"
  // and "Mp+" match, and a name of another length never matches because the sizes are compared
  // first.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&](char a, char b) { return fold(a) == fold(b); };
  for (const std::string_view reserved : {"ID3", "TAG", "OggS", "MP+"}) {
    if (name.size() == reserved.size() &&
        std::equal(name.begin(), name.end(), reserved.begin(), same)) {
      return true;
    }
  }
  return false;
}

// The three checks run before any put, so a refusal leaves the store as loaded. A put that fails
// later leaves the earlier puts in the store, but the file is untouched because nothing is
// committed here.
SetOutcome PutItems(tags::FileTags& tags, const std::vector<ItemPut>& puts, size_t* failedPut) {
  *failedPut = 0;
  // Commit writes the store back whole: what did not load would be lost.
  if (tags.apeLoad().stoppedEarly()) return SetOutcome::kIncompleteLoad;
  if (tags.OversizeApeTag() > 0) return SetOutcome::kOversizeTag;
  if (tags.FindTailFault() != tags::TailFault::kNone) return SetOutcome::kDamagedTail;
  // Puts apply in order and the first failure ends the loop, so *failedPut holds that put's index
  // and later puts are never tried.
  for (size_t i = 0; i < puts.size(); ++i) {
    const std::u16string name = platform::Utf8TextToWide(puts[i].name);
    // Removing an item that is not there is fine.
    if (puts[i].value.empty()) {
      tags.Drop(name.c_str());
      continue;
    }
    // The cause of a failure is worked out after the fact. A read-only item already present comes
    // first; otherwise a full store when the name is new; otherwise memory.
    if (tags.PutText(name.c_str(), puts[i].value.c_str(), true) != 0) {
      *failedPut = i;
      const tags::TagItem* present = tags.ItemNamed(name.c_str());
      if (present != nullptr && (present->flags() & tags::kItemReadOnly) != 0) {
        return SetOutcome::kReadOnlyItem;
      }
      if (present == nullptr && tags.itemCount() >= tags::kMaxItems) return SetOutcome::kStoreFull;
      return SetOutcome::kNoMemory;
    }
  }
  return SetOutcome::kDone;
}

// The size is taken before the commit so that the size afterwards tells the two failures apart: a
// file no smaller had its old tags put back, and a smaller one was cut. A result of -1 means the
// commit refused before writing.
SetOutcome CommitItems(platform::ByteFile& file, tags::FileTags& tags, bool ape, bool id3v1) {
  const int32_t sizeBefore = file.Size();
  const int32_t result = tags.CommitKinds(ape, id3v1);
  if (result == -1) return SetOutcome::kCommitRefused;
  if (result != 0) {
    // Commit takes a failed write back and puts the old tags back when it
    // can (behind what the write left, when that could not be cut).
    return file.Size() >= sizeBefore ? SetOutcome::kWriteFailed : SetOutcome::kWriteFailedCut;
  }
  return SetOutcome::kDone;
}

SetOutcome SetItems(platform::ByteFile& file, tags::FileTags& tags,
                    const std::vector<ItemPut>& puts, bool ape, bool id3v1, size_t* failedPut) {
  const SetOutcome put = PutItems(tags, puts, failedPut);
  return put != SetOutcome::kDone ? put : CommitItems(file, tags, ape, id3v1);
}

namespace {

// The item's value as text, or nothing for binary data and for several
// values kept apart by zero bytes.
std::optional<std::u16string> SingleText(tags::FileTags& tags, const tags::TagItem& item) {
  // Any kind bit (binary, locator or reserved) means the value is not plain text.
  if ((item.flags() & tags::kItemKindMask) != 0) return std::nullopt;
  const tags::ValueEncoding encoding = tags.EncodingOf(item);
  if (encoding == tags::ValueEncoding::kRaw) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(item.value());
  const std::string value(bytes, static_cast<size_t>(item.valueSize()));
  // A zero byte anywhere marks several values, for example "Rock\0Pop", which one ID3v1 field
  // cannot hold.
  if (value.find('\0') != std::string::npos) return std::nullopt;
  return encoding == tags::ValueEncoding::kAnsi ? platform::AnsiToWide(value.c_str())
                                                : platform::Utf8TextToWide(value);
}

}  // namespace

// Returns at the first misfit, so the name given is the first in slot order. The track is read
// first because the comment's width depends on it: with a nonzero track byte the comment keeps its
// field width, and without one it gets kId3v10CommentWidth.
std::string Id3v1Misfit(tags::FileTags& tags) {
  const tags::TagItem* trackItem = tags.ItemNamed(tags::kId3v1TrackName);
  std::optional<std::u16string> trackText;
  if (trackItem != nullptr) trackText = SingleText(tags, *trackItem);
  const bool hasTrack = trackText && tags::TrackByteFromText(trackText->c_str()) != 0;
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    const std::string name = platform::WideTextToUtf8(item.name());
    const std::optional<std::u16string> text = SingleText(tags, item);
    if (!text) return name;
    // A track fits only when its text survives the trip to the block's byte and back unchanged and
    // that byte is not 0. hasTrack above also treats 0 as no track.
    if (tags::EqualsIgnoringAsciiCase(item.name(), tags::kId3v1TrackName)) {
      const std::string asByte = tags::TrackTextFromByte(tags::TrackByteFromText(text->c_str()));
      if (asByte == "0" || platform::Utf8TextToWide(asByte) != *text) return name;
      continue;
    }
    if (tags::EqualsIgnoringAsciiCase(item.name(), tags::kId3v1GenreName)) {
      if (tags::GenreByteFromText(text->c_str()) == tags::kGenreNone) return name;
      continue;
    }
    // The loop keeps the last field whose item name matches. A name that matches none has no place
    // in the block.
    const tags::Id3v1TextField* field = nullptr;
    for (const tags::Id3v1TextField& f : tags::kId3v1TextFields) {
      if (tags::EqualsIgnoringAsciiCase(item.name(), f.itemName)) field = &f;
    }
    if (field == nullptr) return name;
    const int32_t width = field->offset == tags::kId3v1CommentAt && !hasTrack
                              ? tags::kId3v10CommentWidth
                              : field->width;
    // The text fits when cutting it to the width in the block's encoding and decoding it back
    // gives the original. A text that is too long, or that holds a character outside the code
    // page, comes back different.
    if (platform::Id3v1TextToWide(tags::Id3v1FieldText(text->c_str(), width).c_str()) != *text) return name;
  }
  return {};
}

// The puts' names are compared with field names by OR-ing each byte with 0x20, so "title" and
// "TITLE" both match a field.
std::vector<std::string> Id3v1Losses(const std::vector<ItemPut>& puts) {
  std::vector<std::string> lines;
  auto same = [](std::string_view a, const char16_t* b) {
    const std::string name = platform::WideTextToUtf8(b);
    return a.size() == name.size() &&
           std::equal(a.begin(), a.end(), name.begin(), [](char x, char y) {
             return (x | 0x20) == (y | 0x20);
           });
  };
  for (const ItemPut& put : puts) {
    // A removal writes nothing into the block, so it loses nothing.
    if (put.value.empty()) continue;
    const std::u16string value = platform::Utf8TextToWide(put.value);
    for (const tags::Id3v1TextField& field : tags::kId3v1TextFields) {
      if (!same(put.name, field.itemName)) continue;
      const std::string kept = tags::Id3v1FieldText(value.c_str(), field.width);
      // Each character takes at least one byte: this width holds them all.
      const auto whole = tags::Id3v1FieldText(value.c_str(), static_cast<int32_t>(value.size() * 4 + 4));
      if (kept != whole) {
        lines.push_back(put.name + " is cut to " + std::to_string(field.width) +
                        " bytes in the ID3v1 block: \"" +
                        platform::WideTextToUtf8(platform::AnsiToWide(kept.c_str())) +
                        "\" is all of \"" + put.value + "\" that fits");
      }
    }
    if (same(put.name, tags::kId3v1GenreName) &&
        tags::GenreByteFromText(value.c_str()) == tags::kGenreNone) {
      lines.push_back("Genre \"" + put.value + "\" has no ID3v1 number: the block has no genre");
    }
    if (same(put.name, tags::kId3v1TrackName)) {
      // Only the leading digits count: "300/12" gives "300", which is above 255, and "12/300"
      // gives "12", which is not. More than three digits is caught before stoi, which keeps stoi
      // within int range.
      const std::string digits = put.value.substr(0, put.value.find_first_not_of("0123456789"));
      if (digits.size() > 3 || (!digits.empty() && std::stoi(digits) > 255)) {
        lines.push_back("Track \"" + put.value + "\" is above 255: the block holds " +
                        std::to_string(tags::TrackByteFromText(value.c_str())));
      }
    }
  }
  return lines;
}

}  // namespace orvane::tags_tool
