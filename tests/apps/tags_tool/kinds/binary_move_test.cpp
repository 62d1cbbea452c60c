// Which binary items of an APE tag move into the ID3v2 tag, and as what.
#include "apps/tags_tool/kinds/binary_move.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/tags_tool/file_access/bytes_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags_tool {
namespace {

using test_support::ApeTag;
using test_support::Item;
using test_support::Join;
using test_support::MpegAudio;

// The content-type bits of an APE item's flags. Rows add 0x1, the read-only bit, to show that it
// does not keep an item back.
constexpr uint32_t kBinary = 0x2;
constexpr uint32_t kLocator = 0x4;
// The "cut short" row passes only the first two of these mark bytes, and that is not taken as a
// JPEG.
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png";

// Each row puts a text Title item ahead of the item under test. A plan entry holds either a
// picture or a reason for keeping the item in the APE tag. Types are ID3v2 picture types: 3 front
// cover, 4 back cover, 0 other.
TEST(PlanBinaryItems, EachBinaryItemIsAPictureOfItsTypeOrStaysWithAReason) {
  struct Row {
    std::string name;
    std::string value;
    uint32_t flags;
    bool planned;          // a binary item: in the plan
    int type;              // -1: stays in the APE tag
    std::string mimeType;
    std::string description;
    std::string bytes;     // the picture's bytes
    const char* why;
  };
  const Row rows[] = {
      {"Cover Art (Front)", std::string("cover.jpg\0", 10) + kJpeg, kBinary, true, 3, "image/jpeg", "",
       kJpeg, "a cover as orvane-encode wrote it: file name, zero byte, bytes"},
      {"cover art (back)", std::string("b.png\0", 6) + kPng, kBinary, true, 4, "image/png", "", kPng,
       "the name's case is not the type's"},
      {"Cover Art (Front)", kJpeg, kBinary, true, 3, "image/jpeg", "", kJpeg, "the bytes alone, no file name"},
      {"Cover Art (Other)", kPng, kBinary, true, 0, "image/png", "", kPng, "the type 'other' by its name"},
      {"Artwork", std::string("a.jpg\0", 6) + kJpeg, kBinary, true, 0, "image/jpeg", "Artwork", kJpeg,
       "a name that names no type: other, the name kept as its description"},
      {"Cover Art (Icon)", kPng, kBinary, true, 0, "image/png", "Cover Art (Icon)", kPng,
       "an icon, of which a tag holds one, goes as other rather than clash"},
      {"Cover Art (Front)", std::string("cover.gif\0GIF89a", 16), kBinary, true, -1, "", "", "",
       "a GIF: no picture every player shows"},
      {"Private", std::string("x\0\x01\x02", 4), kBinary, true, -1, "", "", "", "data that is no picture"},
      {"Cover Art (Front)", std::string("cover.jpg\0\xFF\xD8", 12), kBinary, true, -1, "", "", "",
       "a JPEG cut short of its mark"},
      {"Cover Art (Front)", kJpeg, 0, false, -1, "", "", "", "a text item is no binary item"},
      {"Cover Art (Front)", kJpeg, kLocator, false, -1, "", "", "", "nor is a locator"},
      {"Cover Art (Front)", kJpeg, kBinary | 0x1, true, 3, "image/jpeg", "", kJpeg, "read-only moves too"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    BytesFile file(
        Join({MpegAudio(2000), ApeTag({Item("Title", "Song"), Item(row.name, row.value, row.flags)})}));
    tags::FileTags tags(&file, true);
    // Both items must load, so a row's item was really read before the plan is judged.
    ASSERT_EQ(2, tags.itemCount());
    // HasBinaryItem must agree with whether the plan has an entry.
    EXPECT_EQ(row.planned, HasBinaryItem(tags));
    const std::vector<BinaryItem> plan = PlanBinaryItems(tags);
    // Title is a text item, so at most the row's item enters the plan.
    ASSERT_EQ(row.planned ? 1u : 0u, plan.size());
    if (!row.planned) continue;
    EXPECT_EQ(row.name, plan[0].name);
    if (row.type < 0) {
      EXPECT_FALSE(plan[0].picture.has_value());
      // The reason is checked by its words, so any wording that keeps the phrase passes.
      EXPECT_NE(std::string::npos, plan[0].keptBecause.find("no JPEG or PNG picture"));
      continue;
    }
    ASSERT_TRUE(plan[0].picture.has_value());
    EXPECT_TRUE(plan[0].keptBecause.empty());
    EXPECT_EQ(row.type, plan[0].picture->type);
    EXPECT_EQ(row.mimeType, plan[0].picture->picture.mimeType);
    EXPECT_EQ(row.description, plan[0].picture->picture.description);
    // otherDescription always carries the item name. The description, by contrast, is empty for a
    // named type and holds the name only when the name gives no type.
    EXPECT_EQ(row.name, plan[0].picture->otherDescription);
    // The picture's data is the bytes after the first zero byte when there is a file name in
    // front. With no zero byte it is the whole value.
    EXPECT_EQ(std::vector<uint8_t>(row.bytes.begin(), row.bytes.end()), plan[0].picture->picture.data);
  }
}

}  // namespace
}  // namespace orvane::tags_tool
