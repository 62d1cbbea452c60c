#include "tags/tag_item.h"

#include <cstring>

#include "platform/text_convert.h"

namespace orvane::tags {

TagItem::TagItem(const char16_t* name, const void* value, int32_t size, uint32_t flags,
                 bool utf8Text)
    : flags_(flags), valueSize_(size < 0 ? 0 : size), utf8Text_(utf8Text) {
  size_t units = 0;
  if (name != nullptr) {
    while (name[units] != 0) ++units;
  }
  name_ = std::make_unique<char16_t[]>(units + 1);  // zero-filled: the terminator
  if (units > 0) std::memcpy(name_.get(), name, units * sizeof(char16_t));
  encodedName_ = platform::WideToAnsi(name_.get());
  // Two zero bytes after the value, so that it also reads as terminated text.
  value_ = std::make_unique<uint8_t[]>(static_cast<size_t>(valueSize_) + 2);
  if (valueSize_ > 0 && value != nullptr) std::memcpy(value_.get(), value, valueSize_);
}

}  // namespace orvane::tags
