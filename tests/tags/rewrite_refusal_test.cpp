// When the tags at a file's end may be written back whole, and what the
// programs are told when they may not.
#include "tags/rewrite_refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Footer;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;
using test_support::MemoryFile;

TEST(RewriteRefusal, SaysWhyATagThatCannotBeWrittenBackWholeIsKept) {
  const Bytes kAudio = Audio(100);
  // An item area beyond the 16 MiB the store reads, with the name's bytes.
  const std::string big(16777216, 'b');
  struct Row {
    Bytes tail;
    std::string expected;  // a part of the reason; "" when writing may go ahead
    const char* why;
  };
  const Row rows[] = {
      {Bytes{}, "", "no tags"},
      {Join({ApeTag({Item("Title", "Song")}), Id3v1({.title = "v1"})}), "",
       "an APE tag and an ID3v1 block, both whole"},
      {ApeTag({Item("Title", "Song"), Item("Bad\x01Name", "x"), Item("Artist", "A")}),
       "only 1 of the 3 items", "an item that stops the loading: the rest would be lost"},
      {ApeTag({Item("Big", big)}), "it ends in an APE tag of 16777260 bytes",
       "a tag too large to load: a new one would hide it"},
      {Footer(static_cast<int32_t>(kAudio.size()) + 33, 0), TailFaultText(TailFault::kApeBeyondFile),
       "a footer that claims more than the file: no whole tag to cut"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, row.tail}));
    FileTags tags(&file, true);
    const std::string why = RewriteRefusal(tags);
    if (row.expected.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(row.expected), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace orvane::tags
