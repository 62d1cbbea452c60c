// Running out of memory while Scan loads an APE tag is reported as such, not
// as a refusal of the item that was being put.
#include <gtest/gtest.h>

#include "tests/tags/failing_new.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"
#include "tags/file_tags.h"

namespace orvane::tags {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::FailingAllocations;
using test_support::Item;
using test_support::Join;
using test_support::MemoryFile;

TEST(OutOfMemory, RegressionAFailedPutWhileLoadingIsLackOfMemory) {
  const Bytes contents = Join({Audio(300), ApeTag({Item("Title", "A title long enough to allocate"),
                                                   Item("Artist", "An artist long enough"),
                                                   Item("Album", "An album long enough")})});
  int refusals = 0;
  // Refuses allocation k of Scan for k = 1, 2, ... until a run refuses nothing, meaning k is past
  // Scan's last allocation; the bound of 1000 only stops a runaway loop.
  for (long k = 1; k < 1000; ++k) {
    MemoryFile file(contents);
    FileTags tags(&file, false);
    bool refused = false;
    {
      // Once mode: only the k-th allocation fails and the later ones succeed, so Scan may go on
      // yet must still record the lack of memory.
      FailingAllocations failing(k, false);
      tags.Scan();
      refused = FailingAllocations::Refused();
    }
    if (!refused) {
      EXPECT_EQ(ApeLoadEnd::kComplete, tags.apeLoad().end);
      // A clean run at k means Scan made k - 1 allocations, so at least three refused runs were
      // checked before it.
      EXPECT_GT(k, 3) << "Scan allocates: the test would show nothing";
      break;
    }
    ++refusals;
    SCOPED_TRACE("allocation " + std::to_string(k) + " refused");
    EXPECT_EQ(ApeLoadEnd::kNoMemory, tags.apeLoad().end);
    EXPECT_TRUE(tags.apeLoad().stoppedEarly());
  }
  EXPECT_GT(refusals, 0);
}

}  // namespace
}  // namespace orvane::tags
