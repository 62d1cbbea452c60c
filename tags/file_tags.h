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
#include "tags/file_tail.h"
#include "tags/tag_item.h"

namespace orvane::tags {

inline constexpr int32_t kMaxItems = 256;
// Tags from this version on hold UTF-8 text; older ones the ANSI code page.
inline constexpr int32_t kApeVersionUtf8 = 2000;

// How the text of an item's value is read out.
enum class ValueEncoding {
  kRaw,   // not text: copied out as it is
  kUtf8,
  kAnsi,  // the ANSI code page, as tags before version 2000 hold text
};

// How the loading of the APE tag that the last Scan found ended. Every end
// but kNone and kComplete leaves items of the tag out of the store, and a
// Commit would drop them from the file.
enum class ApeLoadEnd {
  kNone,        // no APE tag was loaded
  kComplete,    // all the items the footer counts, or the item area ran out first
  kBadItem,     // an item that cannot be decoded: a name byte outside 0x20-0x7E,
                // no zero byte ending the name, or a value beyond the area
  kStoreFull,   // more names than the store's 256 slots
  kRefused,     // a second item with the name of a read-only item
  kNameRepeated,  // a name that an item before it has in another case: the
                  // store holds one of the two, and a rewrite would drop the other
  kNoMemory,
  kUnreadable,  // the item area could not be read
};

struct ApeLoad {
  ApeLoadEnd end = ApeLoadEnd::kNone;
  int32_t itemsCounted = 0;  // the footer's item count
  int32_t itemsRead = 0;     // items taken from the tag before the loading ended

  // True when items of the tag stayed out of the store.
  bool stoppedEarly() const { return end != ApeLoadEnd::kNone && end != ApeLoadEnd::kComplete; }
};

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

  // Loads the tags at the file's end: an APEv2 tag, an ID3v1 block, or an
  // APEv2 tag followed by an ID3v1 block (with a Lyrics3 v2.00 block between
  // them or not), whose fields then fill in only the names that the APE items
  // lack. An ID3v1.0 block (byte 125 not zero) has a 30-byte comment and no
  // track; track 0 and genre 255 load no item. A file whose last 32 bytes are an APE
  // record ends in an APE tag and has no block, whatever stands 128 bytes
  // before the end. Empties the store first; the position stays. A file whose
  // size cannot be had (2 GiB or more) shows no tags. Always 0.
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
  // Puts a fixed-width ID3v1 field (in the ID3v1 code page) with trailing
  // blanks and zeros cut. Always 0.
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
  // UTF-16 text, decoded as EncodingOf says (a raw value is copied as it is).
  // length gets the units needed, terminator included; too small: -1,
  // buffer untouched.
  int32_t ReadWide(const char16_t* name, char16_t* buffer, int32_t* length);
  // Fills an ID3v1 text field: the text in the ID3v1 code page, zero-padded,
  // cut at width between characters (never inside a multi-byte one), no
  // terminator when it fills the field. Always 0.
  int32_t ReadFixedAnsi(const char16_t* name, char* field, int32_t width);
  // 8-bit text (UTF-8 when isUtf8, else ANSI) with its terminator; a result
  // whose terminator does not fit fails: -1, length 0, buffer zeroed.
  int32_t ReadText(const char16_t* name, char* buffer, int32_t* length, bool isUtf8);

  // Cuts every ID3v1 block, Lyrics3 block and APEv2 tag off the end in one
  // cut, then rescans when asked. Only tags checked whole are cut (an APE
  // tag's footer, every item and a header where the footer claims one); -1,
  // with the file untouched, when anything else stands among them (see
  // FindTailFault), when the cut failed, or when the file's size cannot be
  // had (2 GiB or more). Never lengthens the file.
  int32_t Strip(bool rescan);
  // Cuts the file's tags off as Strip does, then appends the store as one
  // APEv2 tag (or an ID3v1 block). A Lyrics3 block that stood in front of the
  // file's ID3v1 block stays there: the new APE tag goes in front of it and a
  // block built from the store behind it (an empty block for an empty
  // store). -1, with the file untouched, when Strip would refuse, memory or
  // a read of the old tags failed, or the APE tag would be larger than a
  // scan accepts (items above 16 MiB); 0 for an empty store without a
  // Lyrics3 block (the tags are cut, nothing is written); else the write's
  // result. A failed or short write is undone: the file is cut back and its
  // old tags are put back; when it cannot be cut back, the old tags go
  // behind what the write left, so that the file still ends in them.
  int32_t Commit(bool asId3v1);
  // Commit with the kinds chosen: the store as an APEv2 tag when ape, and
  // as an ID3v1 block behind it when id3v1, so that a file keeps each kind
  // it had. Commit(asId3v1) is CommitKinds(!asId3v1, asId3v1). Results and
  // failures as Commit's.
  int32_t CommitKinds(bool ape, bool id3v1);
  // What keeps the tags at the end of the file from being cut whole, as Strip
  // and Commit see it: kNone when every tag there is whole (or there is
  // none, or the file's size cannot be had). Reads only; the position stays.
  TailFault FindTailFault();
  // The tagSize of an APE tag too large to accept (an item area above 16 MiB)
  // that ends the file once Strip has cut what it can; 0 when there is none.
  // Such a tag is neither loaded nor cut, and Commit writes nothing behind
  // it. Reads only; the position stays.
  int32_t OversizeApeTag();
  // Takes the file for one without tags, without reading it: the store
  // empties and counts as scanned, so that puts load nothing. For a file that
  // this process has just written.
  void StartUntagged();
  // Appends the store as one APEv2 tag behind the file's last byte, cutting
  // and reading nothing: for a file that has no tags (see StartUntagged). 0
  // for an empty store (nothing written); -1 when memory failed or the tag
  // would be larger than a scan accepts; else the write's result (a failed
  // or short write is cut back off).
  int32_t AppendTag();
  // How an item's text reads: raw for a non-text value of a tag of version
  // 2000 or later; UTF-8 for a value that the store made from text (text
  // puts, ID3v1 fields) or that a version-2000 tag holds; else ANSI.
  ValueEncoding EncodingOf(const TagItem& item) const;
  // Appends count bytes at the end; the position stays. The write's result;
  // a failed or short write is cut back off.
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
  // How the last Scan's loading of an APE tag ended.
  const ApeLoad& apeLoad() const { return apeLoad_; }

 private:
  // How a put ended.
  enum class PutResult { kDone, kNoName, kReadOnly, kStoreFull, kNoMemory };

  void ScanIfNeeded();
  // Loads the APE tag whose footer ends tagEnd bytes before the file's end
  // (0, or 128 in front of an ID3v1 block).
  void LoadApeTag(int32_t tagEnd);
  void LoadApeItems(const uint8_t* area, int32_t areaSize, int32_t itemCount);
  // Loads the block's fields; with fillOnly, only names the store lacks.
  void LoadId3v1(const uint8_t* block, bool fillOnly);
  int32_t PutItem(const char16_t* name, const void* value, int32_t size, uint32_t flags,
                  bool utf8Text);
  PutResult PutEntry(const char16_t* name, const void* value, int32_t size, uint32_t flags,
                     bool utf8Text);
  // The bytes of the Lyrics3 block that ends the file's first end bytes in
  // front of an ID3v1 block; 0 when there is none whole.
  int32_t Lyrics3BytesBefore(int32_t end);
  // True when the file is open but its size cannot be had (2 GiB or more):
  // such a file is never cut or extended.
  bool SizeUnknown();
  // Ends the file at position; false when the seek or the truncation failed.
  bool CutAt(int32_t position);
  // The reads without the guard that turns running out of memory into a
  // failure; they throw std::bad_alloc, so that BuildId3v1 can fail whole.
  int32_t ReadWideOrThrow(const char16_t* name, char16_t* buffer, int32_t* length);
  void ReadFixedAnsiOrThrow(const char16_t* name, char* field, int32_t width);
  int32_t BuildId3v1OrThrow(uint8_t* block);
  // The store as one APEv2 tag, its slots sorted as written; -1 when it
  // would be larger than a scan accepts. Throws std::bad_alloc.
  int32_t ApeTagBytes(std::unique_ptr<uint8_t[]>* bytes);
  // CommitKinds' work: throws std::bad_alloc.
  int32_t CommitOrThrow(bool ape, bool id3v1);
  // After a failed append at end: the old tags old (oldBytes) go back.
  void RestoreOldTags(int32_t end, const uint8_t* old, int32_t oldBytes);

  std::optional<platform::HandleFile> ownedFile_;  // made from a path
  platform::ByteFile* file_;  // &*ownedFile_, or the borrowed file
  bool fileOpened_ = true;    // false when the owned file did not open
  bool scanned_ = false;
  int32_t tagBytes_ = 0;
  int32_t itemCount_ = 0;
  std::unique_ptr<TagItem> items_[kMaxItems];
  int32_t apeVersion_ = -1;
  bool hasId3v1_ = false;
  ApeLoad apeLoad_;
};

}  // namespace orvane::tags
