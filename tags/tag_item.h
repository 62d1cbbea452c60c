// One named item of a tag: a UTF-16 name, raw value bytes and 32-bit flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvane::tags {

// Item flag bits.
inline constexpr uint32_t kItemReadOnly = 0x1;
inline constexpr uint32_t kItemKindMask = 0x6;  // 0: text; otherwise binary or locator

class TagItem {
 public:
  // Copies name and the first size bytes of value (a size below 0 counts as 0).
  // The value copy is followed by two zero bytes. utf8Text marks a value that
  // the store made from text itself, and so holds as UTF-8 whatever tag it
  // was loaded from. Throws std::bad_alloc.
  TagItem(const char16_t* name, const void* value, int32_t size, uint32_t flags,
          bool utf8Text = false);

  const char16_t* name() const { return name_.get(); }
  // The name as an APE tag stores it, through the ANSI code page: converted
  // once, here, rather than at every measure and write of a commit.
  const std::string& encodedName() const { return encodedName_; }
  const uint8_t* value() const { return value_.get(); }
  int32_t valueSize() const { return valueSize_; }
  uint32_t flags() const { return flags_; }
  bool utf8Text() const { return utf8Text_; }

 private:
  std::unique_ptr<char16_t[]> name_;
  std::string encodedName_;
  std::unique_ptr<uint8_t[]> value_;
  uint32_t flags_;
  int32_t valueSize_;
  bool utf8Text_;
};

}  // namespace orvane::tags
