// The APE item decoder and the footer record over arbitrary bytes. The input
// is an item area, decoded item by item as Scan walks it: every item that
// decodes lies inside the area and encodes back to the very bytes it came
// from. The last 32 bytes are a footer record: render mirrors parse.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tags/ape_footer.h"
#include "tags/ape_item.h"

namespace tags = orvane::tags;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  const auto areaSize = static_cast<int32_t>(size);
  for (int32_t offset = 0; offset < areaSize;) {
    tags::DecodedItem item;
    if (!tags::DecodeItem(data + offset, areaSize - offset, &item)) break;
    FUZZ_CHECK(item.bytesUsed > tags::kItemHeadBytes && item.bytesUsed <= areaSize - offset);
    FUZZ_CHECK(item.value + item.valueSize == data + offset + item.bytesUsed);
    std::vector<uint8_t> again(static_cast<size_t>(item.bytesUsed));
    FUZZ_CHECK(tags::EncodeItem(item.name.c_str(), item.flags, item.value, item.valueSize,
                                again.data(), item.bytesUsed) == item.bytesUsed);
    FUZZ_CHECK(std::memcmp(again.data(), data + offset, again.size()) == 0);
    offset += item.bytesUsed;
  }
  if (size < tags::kFooterBytes) return 0;
  const uint8_t* record = data + size - tags::kFooterBytes;
  const tags::ApeFooter footer = tags::ParseFooter(record);
  uint8_t rendered[tags::kFooterBytes];
  tags::RenderFooter(footer, rendered);
  FUZZ_CHECK(std::memcmp(rendered, record, tags::kFooterBytes) == 0);
  if (tags::IsValidFooter(footer, false)) {
    FUZZ_CHECK(tags::IsValidFooter(footer, true) && (footer.flags & tags::kFlagIsHeader) == 0);
    FUZZ_CHECK(footer.version <= tags::kApeVersionWritten &&
               footer.itemCount <= tags::kMaxFooterItems);
    const bool header = (footer.flags & tags::kFlagHasHeader) != 0;
    FUZZ_CHECK(tags::FooterExtent(footer) ==
               int64_t{footer.tagSize} + (header ? tags::kFooterBytes : 0));
  }
  return 0;
}
