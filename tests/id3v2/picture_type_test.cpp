// A picture's type from its bytes, and an APE cover item's picture type.
#include "id3v2/picture_type.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::id3v2 {
namespace {

// The table passes each byte string to PictureMimeType and expects a MIME type only for a complete
// JPEG or PNG mark. A mark cut one byte short, another image format, a file name or no bytes at
// all give the empty string.
TEST(PictureMimeType, OnlyTheMarksOfJpegAndPng) {
  struct Row {
    std::string bytes;
    std::string expected;
    const char* why;
  };
  const Row rows[] = {
      {"\xFF\xD8\xFF\xE0", "image/jpeg", "JFIF"},
      {"\xFF\xD8\xFF\xE1rest", "image/jpeg", "Exif"},
      {std::string("\x89PNG\r\n\x1A\n", 8), "image/png", "the whole PNG mark"},
      {std::string("\x89PNG\r\n\x1A", 7), "", "a PNG mark cut short"},
      {"\xFF\xD8", "", "a JPEG mark cut short"},
      {"GIF89a", "", "a GIF is no picture every player shows"},
      {"cover.jpg", "", "a name says nothing"},
      {"", "", "nothing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The cast matches PictureMimeType's byte-pointer-and-size form. The empty row passes size 0.
    EXPECT_EQ(row.expected,
              PictureMimeType(reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size()));
  }
}

// Only exact "Cover Art (...)" names map, ignoring ASCII case: back is 4 and publisher logotype is
// 20. An icon, trailing text or a bare "Cover" gives -1.
TEST(PictureTypeForApeItem, TheCoverArtNamesAndNothingElse) {
  struct Row {
    std::string name;
    int expected;
    const char* why;
  };
  const Row rows[] = {
      {"Cover Art (Front)", kPictureFrontCover, "the front cover"},
      {"COVER ART (FRONT)", kPictureFrontCover, "ASCII case ignored"},
      {"Cover Art (Back)", 4, "the back cover"},
      {"Cover Art (Other)", kPictureOther, "other"},
      {"Cover Art (Publisher Logotype)", 20, "the last type"},
      {"Cover Art (Icon)", -1, "an icon: a tag holds one"},
      {"Cover Art (Front) ", -1, "a name with more in it"},
      {"Cover", -1, "no type named"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, PictureTypeForApeItem(row.name));
  }
}

}  // namespace
}  // namespace orvane::id3v2
