// FileTags: copying item values out into callers' buffers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/text_convert.h"
#include "tags/file_tags.h"
#include "tags/id3v1_block.h"
#include "tags/no_throw.h"

namespace orvane::tags {

namespace {

constexpr int32_t kFieldTextUnits = 256;  // 255 characters and a terminator

void ZeroUnits(char16_t* buffer, int32_t units) {
  std::memset(buffer, 0, static_cast<size_t>(units) * sizeof(char16_t));
}

}  // namespace

int32_t FileTags::ReadBinary(const char16_t* name, void* buffer, int32_t* size) {
  ScanIfNeeded();
  if (buffer == nullptr || size == nullptr || *size <= 0) return -1;
  const int32_t capacity = *size;
  const int32_t index = IndexOf(name);
  if (index < 0) {
    std::memset(buffer, 0, capacity);
    *size = 0;
    return -1;
  }
  const TagItem& item = *items_[index];
  *size = item.valueSize();
  if (item.valueSize() > capacity) {
    std::memset(buffer, 0, capacity);
    return -1;
  }
  std::memcpy(buffer, item.value(), item.valueSize());
  return 0;
}

int32_t FileTags::ReadWide(const char16_t* name, char16_t* buffer, int32_t* length) {
  ScanIfNeeded();
  if (buffer == nullptr || length == nullptr || *length <= 0) return -1;
  const int32_t capacity = *length;
  const int32_t result = NoThrow(-2, [&] { return ReadWideOrThrow(name, buffer, length); });
  if (result != -2) return result;
  // Out of memory while decoding: fail like an absent item.
  ZeroUnits(buffer, capacity);
  *length = 0;
  return -1;
}

int32_t FileTags::ReadWideOrThrow(const char16_t* name, char16_t* buffer, int32_t* length) {
  ScanIfNeeded();
  if (buffer == nullptr || length == nullptr || *length <= 0) return -1;
  const int32_t capacity = *length;
  const int32_t index = IndexOf(name);
  if (index < 0) {
    ZeroUnits(buffer, capacity);
    *length = 0;
    return -1;
  }
  const TagItem& item = *items_[index];
  const ValueEncoding encoding = EncodingOf(item);
  if (encoding == ValueEncoding::kRaw) {
    // Not text: the raw bytes, in a buffer that keeps one unit for a zero.
    ZeroUnits(buffer, capacity);
    const int64_t room = static_cast<int64_t>(capacity) * 2 - 2;
    int32_t bytes = static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX - 1));
    const int32_t result = ReadBinary(name, buffer, &bytes);
    if (result != 0 && bytes > 0) {
      // Too small: report the units that hold the whole value with the zero
      // unit, so that a caller who asks again with that length succeeds.
      *length = static_cast<int32_t>((static_cast<int64_t>(bytes) + 1) / 2 + 1);
    } else {
      *length = bytes / 2 + 1;
    }
    return result;
  }
  // The two zero bytes after every value end the text.
  const char* text = reinterpret_cast<const char*>(item.value());
  const std::u16string decoded = encoding == ValueEncoding::kAnsi ? platform::AnsiToWide(text)
                                                                 : platform::Utf8ToWide(text);
  const int64_t needed = static_cast<int64_t>(decoded.size()) + 1;
  *length = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
  if (needed > capacity) return -1;
  std::memcpy(buffer, decoded.c_str(), static_cast<size_t>(needed) * sizeof(char16_t));
  return 0;
}

int32_t FileTags::ReadFixedAnsi(const char16_t* name, char* field, int32_t width) {
  ScanIfNeeded();
  NoThrow(0, [&] {
    ReadFixedAnsiOrThrow(name, field, width);
    return 0;
  });
  return 0;
}

void FileTags::ReadFixedAnsiOrThrow(const char16_t* name, char* field, int32_t width) {
  ScanIfNeeded();
  if (field == nullptr || width <= 0) return;
  char16_t text[kFieldTextUnits] = {};
  int32_t length = kFieldTextUnits - 1;
  // A missing item or a text of 255 characters or more leaves text empty.
  ReadWideOrThrow(name, text, &length);
  const std::string bytes = Id3v1FieldText(text, width);
  std::memset(field, 0, width);
  std::memcpy(field, bytes.data(), bytes.size());
}

int32_t FileTags::ReadText(const char16_t* name, char* buffer, int32_t* length, bool isUtf8) {
  ScanIfNeeded();
  if (buffer == nullptr || length == nullptr || *length <= 0) return -1;
  const int32_t capacity = *length;
  const int32_t result = NoThrow(-2, [&] {
    std::unique_ptr<char16_t[]> wide(new char16_t[static_cast<size_t>(capacity) + 1]());
    const int32_t read = ReadWideOrThrow(name, wide.get(), length);
    if (read != 0) {
      std::memset(buffer, 0, capacity);
      return read;
    }
    const std::string text =
        isUtf8 ? platform::WideToUtf8(wide.get()) : platform::WideToAnsi(wide.get());
    // The copy takes a terminator, so a text as long as the capacity does
    // not fit either.
    if (text.size() >= static_cast<size_t>(capacity)) {
      std::memset(buffer, 0, capacity);
      *length = 0;
      return -1;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<int32_t>(text.size());
    return 0;
  });
  if (result != -2) return result;
  std::memset(buffer, 0, capacity);
  *length = 0;
  return -1;
}

}  // namespace orvane::tags
