/*
 * Explains why the tags must not be written back, checked in this order: an APE load that stopped
 * early, then an APE tag too large to read, then a fault at the file's end; an empty string allows
 * writing.
 */
#include "tags/rewrite_refusal.h"

#include <cstdint>

#include "tags/file_tail.h"

namespace orvane::tags {

std::string RewriteRefusal(FileTags& tags) {
  if (const ApeLoad& load = tags.apeLoad(); load.stoppedEarly()) {
    return "only " + std::to_string(load.itemsRead) + " of the " +
           std::to_string(load.itemsCounted) +
           " items of its APE tag could be loaded, and writing would lose the rest";
  }
  if (const int32_t oversize = tags.OversizeApeTag(); oversize > 0) {
    return "it ends in an APE tag of " + std::to_string(oversize) +
           " bytes, larger than this tool reads, and a new tag would hide it";
  }
  if (const TailFault fault = tags.FindTailFault(); fault != TailFault::kNone) {
    return TailFaultText(fault);
  }
  return {};
}

}  // namespace orvane::tags
