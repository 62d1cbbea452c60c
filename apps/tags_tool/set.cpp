#include "apps/tags_tool/set.h"

#include <algorithm>
#include <cstdint>

#include "platform/text_convert.h"

namespace orvane::tags_tool {

namespace {

constexpr size_t kMinNameLength = 2;
constexpr size_t kMaxNameLength = 255;

}  // namespace

bool IsGoodItemName(std::string_view name) {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsReservedItemName(std::string_view name) {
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

SetOutcome SetItems(platform::ByteFile& file, tags::FileTags& tags,
                    const std::vector<ItemPut>& puts, bool asId3v1, size_t* failedPut) {
  *failedPut = 0;
  // Commit writes the store back whole: what did not load would be lost.
  if (tags.apeLoad().stoppedEarly()) return SetOutcome::kIncompleteLoad;
  if (tags.OversizeApeTag() > 0) return SetOutcome::kOversizeTag;
  if (tags.FindTailFault() != tags::TailFault::kNone) return SetOutcome::kDamagedTail;
  for (size_t i = 0; i < puts.size(); ++i) {
    const std::u16string name = platform::Utf8ToWide(puts[i].name.c_str());
    // Removing an item that is not there is fine.
    if (puts[i].value.empty()) {
      tags.Drop(name.c_str());
      continue;
    }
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
  const int32_t sizeBefore = file.Size();
  const int32_t result = tags.Commit(asId3v1);
  if (result == -1) return SetOutcome::kCommitRefused;
  if (result != 0) {
    // Commit takes a failed write back and puts the old tags back when it
    // can (behind what the write left, when that could not be cut).
    return file.Size() >= sizeBefore ? SetOutcome::kWriteFailed : SetOutcome::kWriteFailedCut;
  }
  return SetOutcome::kDone;
}

}  // namespace orvane::tags_tool
