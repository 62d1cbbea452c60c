/*
 * Works out, in memory, which property values a sync writes. It never removes or shortens a value
 * that the target kind holds. Both directions go through one filter, which compares values joined
 * by zero bytes. Toward ID3v2, the APE values are offered first, then the block's for properties
 * no other kind holds.
 */
#include "apps/tags_tool/kinds/sync.h"

namespace orvane::tags_tool {
namespace {

// Puts one zero byte between values, so {"a","b"} gives "a\0b" and a single value gives itself.
std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? std::string(1, '\0') : "") + values[i];
  return text;
}

// The changes that make target say what source says, value by value, where
// that costs target nothing.
void TakeWhatAddsOrDiffers(const id3v2::Properties& source, const id3v2::Properties& target,
                           id3v2::Properties* changes) {
  for (const auto& [property, values] : source) {
    // An empty list is skipped, so a sync adds and replaces properties but never removes one.
    if (values.empty()) continue;
    const auto held = target.find(property);
    // E.g. source {"5"} against target {"5/9"}: "5" is shorter and begins "5/9", so the target
    // keeps its value.
    if (held != target.end() && (held->second == values || WouldShorten(values, held->second))) {
      continue;
    }
    (*changes)[property] = values;
  }
}

}  // namespace

bool WouldShorten(const std::vector<std::string>& from, const std::vector<std::string>& holds) {
  const std::string a = Joined(from);
  const std::string b = Joined(holds);
  return a.size() < b.size() && b.compare(0, a.size(), a) == 0;
}

id3v2::Properties ChangesToId3v2(const FileKinds& kinds) {
  id3v2::Properties changes;
  const id3v2::Properties& id3v2Values = kinds.id3v2.values;
  if (kinds.ape.present) TakeWhatAddsOrDiffers(kinds.ape.values, id3v2Values, &changes);
  if (kinds.id3v1.present) {
    id3v2::Properties onlyInBlock;
    for (const auto& [property, values] : kinds.id3v1.values) {
      // Properties the APE tag holds are left out here, so a block value never overwrites an APE
      // change made above.
      const bool richerHolds = (kinds.ape.present && kinds.ape.values.count(property) != 0) ||
                               id3v2Values.count(property) != 0;
      if (!richerHolds) onlyInBlock[property] = values;
    }
    TakeWhatAddsOrDiffers(onlyInBlock, id3v2Values, &changes);
  }
  return changes;
}

id3v2::Properties ChangesToApe(const id3v2::Properties& fromId3v2, const id3v2::Properties& current) {
  id3v2::Properties changes;
  TakeWhatAddsOrDiffers(fromId3v2, current, &changes);
  return changes;
}

}  // namespace orvane::tags_tool
