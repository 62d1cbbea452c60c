// Running out of memory while Scan loads an APE tag is reported as such, not
// as a refusal of the item that was being put.
#include <gtest/gtest.h>

#include "failing_new.h"
#include "memory_file.h"
#include "tag_bytes.h"
#include "tags/file_tags.h"

namespace orvane::tags {
namespace {

using testing::ApeTag;
using testing::Audio;
using testing::Bytes;
using testing::FailingAllocations;
using testing::Item;
using testing::Join;
using testing::MemoryFile;

TEST(OutOfMemory, RegressionAFailedPutWhileLoadingIsLackOfMemory) {
  const Bytes contents = Join({Audio(300), ApeTag({Item("Title", "A title long enough to allocate"),
                                                   Item("Artist", "An artist long enough"),
                                                   Item("Album", "An album long enough")})});
  int refusals = 0;
  for (long k = 1; k < 1000; ++k) {
    MemoryFile file(contents);
    FileTags tags(&file, false);
    bool refused = false;
    {
      FailingAllocations failing(k, false);
      tags.Scan();
      refused = FailingAllocations::Refused();
    }
    if (!refused) {
      EXPECT_EQ(ApeLoadEnd::kComplete, tags.apeLoad().end);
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
