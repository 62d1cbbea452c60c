// Telling MPEG audio from the formats whose tags orvane-tags must not touch.
#include "apps/tags_tool/file_access/file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "apps/tags_tool/file_access/bytes_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags_tool {
namespace {

using test_support::Bytes;
using test_support::Join;
using test_support::MpegAudio;
using test_support::Text;

// n MPEG-1 Layer III frames of 128 kbps at 44.1 kHz (417 bytes, no padding).
Bytes Mpeg1Frames(int n) {
  // Frames are laid back to back, so each header sits exactly 417 bytes after the last, where a
  // check for a following frame would look.
  Bytes frame(417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = 0x64;
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

// An ID3v2.3 tag of bodyBytes zero bytes (below 128, so one size byte).
Bytes Id3v2(uint8_t bodyBytes) {
  // The version bytes are 3 and 0 and the flags are 0. Of the four size bytes only the last is
  // set, and a value of 128 or more there would not be a valid size byte.
  return Join({Text("ID3"), Bytes{3, 0, 0, 0, 0, 0, bodyBytes}, Bytes(bodyBytes, 0)});
}

// A linear congruential generator with a fixed seed, so every run sees the same bytes. The shift
// keeps the upper bits, since the low bits of such a generator repeat after a short cycle.
Bytes Noise(size_t n) {
  Bytes out(n);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

// The bytes are read through a BytesFile, so FindFileFormat needs no file on disk.
FileFormat Find(const Bytes& bytes) {
  BytesFile file(bytes);
  return FindFileFormat(file);
}

TEST(FileFormat, TellsMpegAudioFromOtherFormats) {
  const Bytes apeTag = test_support::ApeTag({test_support::Item("Title", "T")});
  struct Row {
    Bytes input;
    FileFormat expected;
    const char* why;
  };
  // MPEG-looking bytes need a second frame, or the tags, right where the first frame ends, as the
  // "one header" row shows. A container mark decides ahead of any frames, as the WAV row shows.
  // Tags with nothing else, and no bytes at all, both give kEmpty.
  const Row rows[] = {
      {Mpeg1Frames(5), FileFormat::kMpegAudio, "MPEG-1 Layer III frames"},
      {Join({Id3v2(100), Mpeg1Frames(5)}), FileFormat::kMpegAudio, "behind an ID3v2 tag"},
      {Join({Id3v2(20), Id3v2(20), Mpeg1Frames(5)}), FileFormat::kMpegAudio, "behind two ID3v2 tags"},
      {Join({Id3v2(20), Bytes(700, 0), Mpeg1Frames(5)}), FileFormat::kMpegAudio, "padding the tag does not count"},
      {Join({Bytes{1, 2, 3, 4, 5}, Mpeg1Frames(5)}), FileFormat::kMpegAudio, "a little junk in front"},
      {Join({MpegAudio(72), apeTag}), FileFormat::kMpegAudio, "two small frames that run to the tags"},
      {Join({Mpeg1Frames(1), Bytes(400, 0x11)}), FileFormat::kOther, "one header, then no second"},
      {Noise(200000), FileFormat::kOther, "noise"},
      {Text(std::string(5000, 'x')), FileFormat::kOther, "text"},
      {Join({Text("fLaC"), Bytes(34, 0), Noise(3000)}), FileFormat::kFlac, "FLAC"},
      {Join({Id3v2(50), Text("fLaC"), Noise(3000)}), FileFormat::kFlac, "FLAC behind an ID3v2 tag"},
      {Join({Text("RIFF"), Bytes(4, 0), Text("WAVEfmt "), Mpeg1Frames(5)}), FileFormat::kWave,
       "a WAV, even one that holds MPEG frames: a tag breaks its chunks"},
      {Join({Text("FORM"), Bytes(4, 0), Text("AIFF"), Noise(3000)}), FileFormat::kAiff, "AIFF"},
      {Join({Text("FORM"), Bytes(4, 0), Text("AIFC"), Noise(3000)}), FileFormat::kAiff, "AIFF-C"},
      {Join({Text("OggS"), Noise(3000)}), FileFormat::kOgg, "Ogg"},
      {Join({Bytes{0, 0, 0, 0x20}, Text("ftypM4A "), Noise(3000)}), FileFormat::kMp4, "MP4"},
      {Join({Id3v2(30), apeTag}), FileFormat::kEmpty, "tags and no audio"},
      {Bytes(), FileFormat::kEmpty, "an empty file"},
  };
  for (const Row& row : rows) {
    // Each failure is labelled with its row's reason.
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, Find(row.input));
  }
}

TEST(FileFormat, TheRefusalNamesTheFormatAndTheFile) {
  // An empty message means no refusal, so callers can test for emptiness. For any other format the
  // message quotes the file name, names the format and says that nothing was changed.
  EXPECT_EQ("", NotMpegRefusal(FileFormat::kMpegAudio, "a.mp3"));
  const std::string why = NotMpegRefusal(FileFormat::kFlac, "x.flac");
  EXPECT_NE(std::string::npos, why.find("'x.flac'")) << why;
  EXPECT_NE(std::string::npos, why.find("a FLAC file")) << why;
  EXPECT_NE(std::string::npos, why.find("nothing was changed")) << why;
}

}  // namespace
}  // namespace orvane::tags_tool
