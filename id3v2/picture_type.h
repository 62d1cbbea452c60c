// What kind of picture a run of bytes is, and which ID3v2 picture type an
// APE cover item holds: the one place both programs learn it, so that a
// cover read from a file beside the music and one taken out of an old APE
// tag are judged alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::id3v2 {

// The ID3v2 picture types used here (APIC's picture type byte).
inline constexpr int kPictureOther = 0;
inline constexpr int kPictureFrontCover = 3;

// The picture's MIME type from its first bytes: "image/jpeg" or
// "image/png", what every player shows; "" for anything else, whatever a
// name says.
std::string PictureMimeType(const uint8_t* bytes, size_t size);

// The picture type that an APE item of this name holds ("Cover Art (Front)"
// is 3, "Cover Art (Back)" 4, "Cover Art (Other)" 0, ..., ASCII case
// ignored), -1 for a name that names no picture type. The icon types (1, 2),
// of which a tag holds one each, are left out.
int PictureTypeForApeItem(std::string_view name);

}  // namespace orvane::id3v2
