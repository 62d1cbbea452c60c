// A small reader of the APEv2 tag at the end of a file, for checking what the
// plug-in wrote. Independent of the tag component on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test_support {

struct ApeTagSeen {
  uint32_t version = 0;
  uint32_t flags = 0;
  size_t start = 0;  // offset of the whole tag: its header, or the first item
  bool hasHeader = false;  // a header record stands in front of the items
  std::map<std::string, std::string> items;  // name -> value bytes
  std::vector<uint32_t> itemFlags;
};

// The tag whose footer is the last 32 bytes of file, or nullopt when there is
// none or it does not hold together.
std::optional<ApeTagSeen> ReadApeTagAtEnd(const std::vector<uint8_t>& file);

}  // namespace orvane::test_support
