/*
 * Recognises a picture's format from its leading bytes and maps APE cover-art item names to ID3v2
 * picture type numbers. PictureMimeType checks the start of the buffer for a JPEG or PNG signature
 * and gives an empty string for anything else. PictureTypeForApeItem walks one fixed table of
 * names, comparing them without regard to ASCII case, and gives -1 when none matches.
 */
#include "id3v2/picture_type.h"

#include <algorithm>

namespace orvane::id3v2 {

namespace {

// The APE names of the ID3v2 picture types, as taggers write them.
struct ApePictureName {
  std::string_view name;
  int type;
};
constexpr ApePictureName kApePictureNames[] = {
    {"Cover Art (Other)", 0},
    {"Cover Art (Front)", 3},
    {"Cover Art (Back)", 4},
    {"Cover Art (Leaflet)", 5},
    {"Cover Art (Media)", 6},
    {"Cover Art (Lead Artist)", 7},
    {"Cover Art (Artist)", 8},
    {"Cover Art (Conductor)", 9},
    {"Cover Art (Band)", 10},
    {"Cover Art (Composer)", 11},
    {"Cover Art (Lyricist)", 12},
    {"Cover Art (Recording Location)", 13},
    {"Cover Art (During Recording)", 14},
    {"Cover Art (During Performance)", 15},
    {"Cover Art (Video Capture)", 16},
    {"Cover Art (Fish)", 17},
    {"Cover Art (Illustration)", 18},
    {"Cover Art (Band Logotype)", 19},
    {"Cover Art (Publisher Logotype)", 20},
};

// Folds only A–Z, independent of locale, so bytes outside ASCII must match exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::string PictureMimeType(const uint8_t* bytes, size_t size) {
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto startsWith = [&](const uint8_t* mark, size_t n) {
    // size is checked first, so a buffer shorter than the signature is never read past its end; an
    // empty buffer gives "".
    return size >= n && std::equal(mark, mark + n, bytes);
  };
  if (startsWith(kJpeg, sizeof kJpeg)) return "image/jpeg";
  if (startsWith(kPng, sizeof kPng)) return "image/png";
  return {};
}

// For example, "cover art (front)" matches the second entry and gives 3, while "Cover Art" alone
// matches nothing and gives -1.
int PictureTypeForApeItem(std::string_view name) {
  for (const ApePictureName& known : kApePictureNames) {
    if (SameIgnoringAsciiCase(known.name, name)) return known.type;
  }
  return -1;
}

}  // namespace orvane::id3v2
