// FileTags: the tags at the end of one file, loaded into a store of at most
// 256 named items, edited in memory and written back by Commit.
//
// Results are 0 for success and -1 for failure unless a comment says other.
// Operations marked "scans first" run Scan when the object has not scanned.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/byte_file.h"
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
  // Empties the store first. Always 0.
  int32_t Scan();
  // Bytes the tags found by the last Scan take. Scans first.
  int32_t TagBytes();
  // Slot of the item named name (ASCII case ignored), or -1. Scans first.
  int32_t IndexOf(const char16_t* name);
  // The item, or null. Scans first.
  const TagItem* ItemNamed(const char16_t* name);
  const TagItem* ItemAt(int32_t index);

  // Puts or replaces an item; a null value or size <= 0 removes. A read-only
  // item is neither replaced nor removed (-1). Scans first.
  int32_t PutBinary(const char16_t* name, const void* value, int32_t size, uint32_t flags);
  // Puts 8-bit text (UTF-8 when isUtf8, else ANSI, converted to UTF-8).
  // Null or empty text removes the item, read-only or not. Scans first.
  int32_t PutText(const char16_t* name, const char* text, bool isUtf8);
  int32_t PutWide(const char16_t* name, const char16_t* text);
  // Puts a fixed-width ANSI field with trailing blanks and zeros cut. Always 0.
  int32_t PutFixedText(const char16_t* name, const char* field, int32_t width);
  int32_t DropAt(int32_t index);
  int32_t Drop(const char16_t* name);
  int32_t DropAll();

  // Copy a value out into the caller's buffer; capacities in/out.
  int32_t ReadBinary(const char16_t* name, void* buffer, int32_t* size);
  int32_t ReadWide(const char16_t* name, char16_t* buffer, int32_t* length);
  int32_t ReadFixedAnsi(const char16_t* name, char* field, int32_t width);
  int32_t ReadText(const char16_t* name, char* buffer, int32_t* length, bool isUtf8);

  // Cuts every ID3v1 block and APEv2 tag off the end; -1 when a cut failed.
  int32_t Strip(bool rescan);
  // Strips, then appends the store as one APEv2 tag (or an ID3v1 block).
  // -1 when Strip failed, 0 for an empty store, else the write's result.
  int32_t Commit(bool asId3v1);
  int32_t AppendBytes(const void* bytes, int32_t count);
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

  std::unique_ptr<platform::ByteFile> ownedFile_;
  platform::ByteFile* file_;  // ownedFile_.get(), or the borrowed file
  bool scanned_ = false;
  int32_t tagBytes_ = 0;
  int32_t itemCount_ = 0;
  std::unique_ptr<TagItem> items_[kMaxItems];
  int32_t apeVersion_ = -1;
  bool hasId3v1_ = false;
};

}  // namespace orvane::tags
