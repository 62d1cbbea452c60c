// FileTags: the tags at the end of one file, loaded into a store of at most
// 256 named items, edited in memory and written back by Commit.
//
// Results are 0 for success and -1 for failure unless a comment says other.
// Operations marked "scans first" run Scan when the object has not scanned.
// No operation throws: running out of memory fails the operation (-1, or as
// its comment says) and leaves the store consistent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/byte_file.h"
#include "platform/handle_file.h"
#include "tags/tag_item.h"

namespace orvane::tags {

inline constexpr int32_t kMaxItems = 256;

class FileTags {
 public:
  // Opens path through a HandleFile that the object owns; a file that does not
  // open reads as a file without tags.
  FileTags(const char16_t* path, bool scanNow);
  // Borrows a file that the caller opened and keeps owning.
  FileTags(platform::ByteFile* file, bool scanNow);
  ~FileTags();
  FileTags(const FileTags&) = delete;
  FileTags& operator=(const FileTags&) = delete;

  // Loads the ID3v1 block or, failing that, the APEv2 tag at the file's end.
  // Empties the store first; the position stays. A file whose size cannot be
  // had (2 GiB or more) shows no tags. Always 0.
  int32_t Scan();
  // Bytes the tags found by the last Scan take. Scans first.
  int32_t TagBytes();
  // Slot of the item named name (ASCII case ignored), or -1. Scans first.
  int32_t IndexOf(const char16_t* name);
  // The item, or null. Scans first.
  const TagItem* ItemNamed(const char16_t* name);
  // The item in that slot, or null for an index outside 0..itemCount-1.
  // Scans first.
  const TagItem* ItemAt(int32_t index);

  // Puts or replaces an item; a null value or size <= 0 removes. A read-only
  // item is neither replaced nor removed (-1); a 257th name is refused (-1).
  // Scans first.
  int32_t PutBinary(const char16_t* name, const void* value, int32_t size, uint32_t flags);
  // Puts 8-bit text (UTF-8 when isUtf8, else ANSI, converted to UTF-8).
  // Null or empty text removes the item, read-only or not. Scans first.
  int32_t PutText(const char16_t* name, const char* text, bool isUtf8);
  // Puts UTF-16 text as UTF-8; null or empty text removes. Scans first.
  int32_t PutWide(const char16_t* name, const char16_t* text);
  // Puts a fixed-width ANSI field with trailing blanks and zeros cut. Always 0.
  int32_t PutFixedText(const char16_t* name, const char* field, int32_t width);
  // Removes the item in that slot (read-only or not); later items move down.
  // -1 for an index outside 0..itemCount-1. Does not scan.
  int32_t DropAt(int32_t index);
  // DropAt(IndexOf(name)). Scans first.
  int32_t Drop(const char16_t* name);
  // Empties the store; leaves what Scan recorded. Always 0. Does not scan.
  int32_t DropAll();

  // Copy a value out into the caller's buffer; capacities in/out. All scan
  // first. A capacity of 0 or below gives -1 and touches nothing.
  // Raw bytes. Absent: buffer zeroed, size 0. Too small: buffer zeroed, size
  // set to the value's size. Both -1.
  int32_t ReadBinary(const char16_t* name, void* buffer, int32_t* size);
  // UTF-16 text (ANSI-decoded below version 2000, UTF-8 from it; a non-text
  // value of a version-2000 tag is copied raw). length gets the units needed,
  // terminator included; too small: -1, buffer untouched.
  int32_t ReadWide(const char16_t* name, char16_t* buffer, int32_t* length);
  // Fills an ID3v1 text field: the text in ANSI, zero-padded, cut at width,
  // no terminator when it fills the field. Always 0.
  int32_t ReadFixedAnsi(const char16_t* name, char* field, int32_t width);
  // 8-bit text (UTF-8 when isUtf8, else ANSI) with its terminator; a result
  // whose terminator does not fit fails: -1, length 0, buffer zeroed.
  int32_t ReadText(const char16_t* name, char* buffer, int32_t* length, bool isUtf8);

  // Cuts every ID3v1 block and APEv2 tag off the end, then rescans when
  // asked. -1 when a cut failed, or when the file's size cannot be had (2 GiB
  // or more; nothing is cut). Never lengthens the file.
  int32_t Strip(bool rescan);
  // Strips, then appends the store as one APEv2 tag (or an ID3v1 block).
  // -1 when Strip failed or the tag could not be built in memory (the file is
  // then untouched), 0 for an empty store, else the write's result.
  int32_t Commit(bool asId3v1);
  // Appends count bytes at the end; the position stays. The write's result.
  int32_t AppendBytes(const void* bytes, int32_t count);
  // Sorts the slots by encoded size, ascending. 0 (-1 when out of memory;
  // the order then stays).
  int32_t SortItems();
  // Fills a 128-byte ID3v1 block from the store; -1 for no block or no items.
  int32_t BuildId3v1(uint8_t* block);

  int32_t itemCount() const { return itemCount_; }
  int32_t apeVersion() const { return apeVersion_; }
  bool hasId3v1() const { return hasId3v1_; }
  bool scanned() const { return scanned_; }

 private:
  void ScanIfNeeded();
  void LoadId3v1(const uint8_t* block);
  // True when the file is open but its size cannot be had (2 GiB or more):
  // such a file is never cut or extended.
  bool SizeUnknown();
  // Cuts extent bytes off the end of a file of size bytes, after checking
  // that the cut lies inside the file. 1 cut, 0 not a cut position, -1 failed.
  int32_t CutEnd(int32_t size, int64_t extent);
  // The reads without the guard that turns running out of memory into a
  // failure; they throw std::bad_alloc, so that BuildId3v1 can fail whole.
  int32_t ReadWideOrThrow(const char16_t* name, char16_t* buffer, int32_t* length);
  void ReadFixedAnsiOrThrow(const char16_t* name, char* field, int32_t width);
  int32_t BuildId3v1OrThrow(uint8_t* block);
  int32_t CommitApe();
  int32_t CommitId3v1();

  std::optional<platform::HandleFile> ownedFile_;  // made from a path
  platform::ByteFile* file_;  // &*ownedFile_, or the borrowed file
  bool fileOpened_ = true;    // false when the owned file did not open
  bool scanned_ = false;
  int32_t tagBytes_ = 0;
  int32_t itemCount_ = 0;
  std::unique_ptr<TagItem> items_[kMaxItems];
  int32_t apeVersion_ = -1;
  bool hasId3v1_ = false;
};

}  // namespace orvane::tags
