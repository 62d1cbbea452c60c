// The 128-byte ID3v1 block at the end of a file, and the rules that tie its
// fields to seven item names.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::tags {

inline constexpr int32_t kId3v1Bytes = 128;

// Field offsets and widths.
inline constexpr int32_t kId3v1TitleAt = 3;
inline constexpr int32_t kId3v1ArtistAt = 33;
inline constexpr int32_t kId3v1AlbumAt = 63;
inline constexpr int32_t kId3v1YearAt = 93;
inline constexpr int32_t kId3v1CommentAt = 97;
inline constexpr int32_t kId3v1ZeroByteAt = 125;
inline constexpr int32_t kId3v1TrackAt = 126;
inline constexpr int32_t kId3v1GenreAt = 127;
inline constexpr int32_t kId3v1TextWidth = 30;
inline constexpr int32_t kId3v1YearWidth = 4;
inline constexpr int32_t kId3v1CommentWidth = 28;      // ID3v1.1, written with a track
inline constexpr int32_t kId3v10CommentWidth = 30;     // ID3v1.0: no track byte

// A text field of the block and the item it maps to.
struct Id3v1TextField {
  const char16_t* itemName;
  int32_t offset;
  int32_t width;
};

// The text rows of the field map, in the order both directions visit them;
// "Track" and "Genre" follow them.
inline constexpr Id3v1TextField kId3v1TextFields[] = {
    {u"Artist", kId3v1ArtistAt, kId3v1TextWidth},
    {u"Album", kId3v1AlbumAt, kId3v1TextWidth},
    {u"Title", kId3v1TitleAt, kId3v1TextWidth},
    {u"Comment", kId3v1CommentAt, kId3v1CommentWidth},
    {u"Year", kId3v1YearAt, kId3v1YearWidth},
};
inline constexpr char16_t kId3v1TrackName[] = u"Track";
inline constexpr char16_t kId3v1GenreName[] = u"Genre";
inline constexpr uint8_t kGenreNone = 255;

// True when the block starts with "TAG"; no other byte is looked at.
bool IsId3v1Marker(const uint8_t* block);
// True when the block is ID3v1.1 with a track: byte 125 zero and byte 126
// not. Otherwise bytes 125 and 126 end a 30-byte comment (ID3v1.0), or the
// track is 0, which means none.
bool HasId3v1Track(const uint8_t* block);
// The comment field's width when read: 28 with a track, else 30 (trailing
// zeros are cut from it as from every field).
int32_t Id3v1CommentWidth(const uint8_t* block);
// Writes an empty block: zeros with "TAG" in front.
void ClearId3v1(uint8_t* block);

// Track byte as item text: unsigned decimal, "0" to "255".
std::string TrackTextFromByte(uint8_t track);
// Item text as track byte: leading white space, an optional sign, digits up to
// the first other character; the low 8 bits of that number. No digits: 0.
uint8_t TrackByteFromText(const char16_t* text);

// A text as the bytes of an ID3v1 field of width bytes, in the ID3v1 code
// page: as many whole characters as fit, so that a character of several
// bytes (a double-byte or UTF-8 code page) is never cut. Throws
// std::bad_alloc.
std::string Id3v1FieldText(const char16_t* text, int32_t width);

// The cut of Id3v1FieldText with the encoder given: encode(whole) when it
// fits, else the longest run of whole characters (a surrogate pair is one)
// whose encodings fit together. Throws std::bad_alloc.
using TextEncoder = std::string (*)(const char16_t* text);
std::string FitWholeCharacters(const char16_t* text, size_t width, TextEncoder encode);

// Genre byte as item text: the name at that index, "Undefined" from 148 up.
const char16_t* GenreTextFromByte(uint8_t genre);
// Item text as genre byte: the first name equal to the whole text with ASCII
// case ignored; 255 when none is.
uint8_t GenreByteFromText(const char16_t* text);

}  // namespace orvane::tags
