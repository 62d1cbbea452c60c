// FileTags: construction and the item store.
#include "tags/file_tags.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/id3v1_code_page.h"
#include "platform/text_convert.h"
#include "tags/ascii_case.h"
#include "tags/no_throw.h"

namespace orvane::tags {

namespace {

// Length of a terminated 8-bit text as a value size, or -1 for a text that
// no value size can hold.
int32_t ByteLength(const char* text) {
  const size_t n = std::strlen(text);
  return n > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int32_t>(n);
}

}  // namespace

FileTags::FileTags(const char16_t* path, bool scanNow) {
  ownedFile_.emplace();
  file_ = &*ownedFile_;
  // A file that does not open reads as one without tags; remembering it only
  // keeps such a file apart from one whose size is too large to handle.
  fileOpened_ = NoThrow(-1, [&] { return file_->Open(path); }) == 0;
  if (scanNow) Scan();
}

FileTags::FileTags(platform::ByteFile* file, bool scanNow) : file_(file) {
  if (scanNow) Scan();
}

void FileTags::StartUntagged() {
  DropAll();
  scanned_ = true;
  tagBytes_ = 0;
  apeVersion_ = -1;
  hasId3v1_ = false;
  apeLoad_ = ApeLoad();
}

FileTags::~FileTags() { DropAll(); }

void FileTags::ScanIfNeeded() {
  if (!scanned_) Scan();
}

int32_t FileTags::TagBytes() {
  ScanIfNeeded();
  return tagBytes_;
}

int32_t FileTags::IndexOf(const char16_t* name) {
  ScanIfNeeded();
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < itemCount_; ++i) {
    if (EqualsIgnoringAsciiCase(items_[i]->name(), name)) return i;
  }
  return -1;
}

const TagItem* FileTags::ItemNamed(const char16_t* name) {
  const int32_t index = IndexOf(name);
  return index < 0 ? nullptr : items_[index].get();
}

const TagItem* FileTags::ItemAt(int32_t index) {
  ScanIfNeeded();
  if (index < 0 || index >= itemCount_) return nullptr;
  return items_[index].get();
}

int32_t FileTags::PutBinary(const char16_t* name, const void* value, int32_t size,
                            uint32_t flags) {
  return PutItem(name, value, size, flags, false);
}

int32_t FileTags::PutItem(const char16_t* name, const void* value, int32_t size, uint32_t flags,
                          bool utf8Text) {
  return PutEntry(name, value, size, flags, utf8Text) == PutResult::kDone ? 0 : -1;
}

FileTags::PutResult FileTags::PutEntry(const char16_t* name, const void* value, int32_t size,
                                       uint32_t flags, bool utf8Text) {
  ScanIfNeeded();
  if (name == nullptr) return PutResult::kNoName;
  const bool removal = value == nullptr || size <= 0;
  const int32_t index = IndexOf(name);
  if (index < 0) {
    if (removal) return PutResult::kDone;
    if (itemCount_ >= kMaxItems) return PutResult::kStoreFull;  // no slot for a 257th name
  } else if ((items_[index]->flags() & kItemReadOnly) != 0) {
    return PutResult::kReadOnly;
  }
  if (removal) {
    DropAt(index);
    return PutResult::kDone;
  }
  // The new item is built before any slot changes, so that running out of
  // memory leaves the store as it was.
  std::unique_ptr<TagItem> item;
  try {
    item = std::make_unique<TagItem>(name, value, size, flags, utf8Text);
  } catch (...) {
    return PutResult::kNoMemory;
  }
  if (index < 0) {
    items_[itemCount_] = std::move(item);
    ++itemCount_;
  } else {
    items_[index] = std::move(item);
  }
  return PutResult::kDone;
}

int32_t FileTags::PutText(const char16_t* name, const char* text, bool isUtf8) {
  if (text == nullptr || *text == 0) return DropAt(IndexOf(name));
  return NoThrow(-1, [&] {
    std::string converted;
    if (!isUtf8) converted = platform::AnsiToUtf8(text);
    const char* utf8 = isUtf8 ? text : converted.c_str();
    const int32_t size = ByteLength(utf8);
    // A size that does not fit is refused, not taken for a removal.
    if (size < 0) return -1;
    return PutItem(name, utf8, size, 0, true);
  });
}

int32_t FileTags::PutWide(const char16_t* name, const char16_t* text) {
  if (text == nullptr || *text == 0) return DropAt(IndexOf(name));
  return NoThrow(-1, [&] {
    const std::string utf8 = platform::WideToUtf8(text);
    return PutText(name, utf8.c_str(), true);
  });
}

int32_t FileTags::PutFixedText(const char16_t* name, const char* field, int32_t width) {
  if (field == nullptr) return 0;
  NoThrow(-1, [&] {
    const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    std::string text(field, w);  // a NUL follows: the field need not end in one
    // Trailing blanks and zero bytes are padding; the text then ends at the
    // first zero byte left, so blanks before an embedded zero stay.
    for (size_t i = w; i > 0 && (text[i - 1] == ' ' || text[i - 1] == 0); --i) text[i - 1] = 0;
    const std::u16string wide = platform::Id3v1TextToWide(text.c_str());
    return PutWide(name, wide.c_str());
  });
  return 0;
}

ValueEncoding FileTags::EncodingOf(const TagItem& item) const {
  if (item.utf8Text()) return ValueEncoding::kUtf8;
  if (apeVersion_ < kApeVersionUtf8) return ValueEncoding::kAnsi;
  return (item.flags() & kItemKindMask) != 0 ? ValueEncoding::kRaw : ValueEncoding::kUtf8;
}

int32_t FileTags::DropAt(int32_t index) {
  if (index < 0 || index >= itemCount_) return -1;
  for (int32_t i = index; i + 1 < itemCount_; ++i) items_[i] = std::move(items_[i + 1]);
  --itemCount_;
  items_[itemCount_].reset();
  return 0;
}

int32_t FileTags::Drop(const char16_t* name) { return DropAt(IndexOf(name)); }

int32_t FileTags::DropAll() {
  for (int32_t i = 0; i < itemCount_; ++i) items_[i].reset();
  itemCount_ = 0;
  return 0;
}

}  // namespace orvane::tags
