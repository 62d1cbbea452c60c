/*
 * These tests cover reading MPEG audio headers. FrameHeaderSampleRate decodes the rate from four
 * header bytes, Mp3FileSampleRate finds the first frame in a file after any ID3v2 tag, and
 * Mp3AudioBytes counts only the bytes between the leading and trailing tags. The file tests write
 * their bytes into a temporary folder and return 0 for a missing file.
 */
#include "apps/encode/convert/mp3_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/tag_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

// In b1, bits 4-3 hold the MPEG version (11 for 1, 10 for 2, 00 for 2.5, 01 reserved) and bits 2-1
// hold the layer (01 for III, 00 reserved). In b2, bits 3-2 hold the rate index, so 0x90, 0x94,
// 0x98 and 0x9C give indexes 0 to 3. Clearing the top bit of b1, as in 0x7B, breaks the 11-bit
// sync.
TEST(FrameHeaderSampleRate, EveryVersionAndRateIndex) {
  const struct {
    uint8_t b1, b2;  // the second and third header bytes
    uint32_t rate;
    const char* why;
  } cases[] = {
      {0xFB, 0x90, 44100, "MPEG-1 layer III, index 0"},
      {0xFB, 0x94, 48000, "MPEG-1 layer III, index 1"},
      {0xFB, 0x98, 32000, "MPEG-1 layer III, index 2"},
      {0xF3, 0x90, 22050, "MPEG-2, index 0"},
      {0xF3, 0x94, 24000, "MPEG-2, index 1"},
      {0xF3, 0x98, 16000, "MPEG-2, index 2"},
      {0xE3, 0x90, 11025, "MPEG-2.5, index 0"},
      {0xE3, 0x94, 12000, "MPEG-2.5, index 1"},
      {0xE3, 0x98, 8000, "MPEG-2.5, index 2"},
      {0xFB, 0x9C, 0, "reserved rate index"},
      {0xEB, 0x90, 0, "reserved version"},
      {0xF9, 0x90, 0, "reserved layer"},
      {0x7B, 0x90, 0, "no sync"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // 0xFF supplies the first eight sync bits; the fourth byte plays no part in the rate.
    const uint8_t header[4] = {0xFF, c.b1, c.b2, 0x64};
    EXPECT_EQ(FrameHeaderSampleRate(header), c.rate);
  }
}

TEST(Mp3FileSampleRate, FindsTheFirstFramePastAnId3v2Tag) {
  test_support::TempFolder folder("orvane-mp3-header-");
  const std::filesystem::path path = folder.path() / "x.mp3";
  // A 20-byte ID3v2 body holding a false sync, then a 48 kHz frame header.
  std::vector<uint8_t> bytes = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
  // Body bytes 5 and 6 read FF F3, an MPEG-2 sync inside the tag. Only a reader that skips the
  // body by its declared size reaches the real frame at offset 10 + 20 = 30.
  for (int i = 0; i < 20; ++i) bytes.push_back(i == 5 ? 0xFF : i == 6 ? 0xF3 : 0x00);
  bytes.insert(bytes.end(), {0xFF, 0xFB, 0x94, 0x64});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::u8string name = path.u8string();
  // The u8string is copied byte for byte into a std::string, so the function receives a UTF-8
  // path.
  EXPECT_EQ(Mp3FileSampleRate(std::string(name.begin(), name.end())), 48000u);
  EXPECT_EQ(Mp3FileSampleRate(std::string(name.begin(), name.end()) + ".missing"), 0u);
}

// The summary's bitrate counts the frames alone: an ID3v2 tag with a cover in
// front and the APE tag and ID3v1 block at the end are no audio.
TEST(Mp3AudioBytes, LeavesOutTheTagsAtBothEnds) {
  using test_support::Join;
  test_support::TempFolder folder("orvane-mp3-audio-bytes-");
  const std::filesystem::path path = folder.path() / "x.mp3";
  // The size bytes 0, 0, 0x10, 0 are synchsafe, seven bits each: 0x10 << 7 = 2048 = 0x800, which
  // matches the body of 0x800 zero bytes.
  const test_support::Bytes id3v2 = Join({test_support::Text("ID3"), {3, 0, 0, 0, 0, 0x10, 0},
                                          test_support::Bytes(0x800, 0)});
  // The expected count in every row is the 3600 bytes built here.
  const test_support::Bytes audio = test_support::MpegAudio(3600);
  const test_support::Bytes ape = test_support::ApeTag({test_support::Item("Title", "T")}, true);
  struct Row {
    test_support::Bytes input;
    uint64_t expected;
    const char* why;
  };
  const Row rows[] = {
      {audio, 3600, "frames alone"},
      {Join({id3v2, audio, ape, test_support::Id3v1({.title = "T"})}), 3600, "tags at both ends"},
      {Join({audio, ape}), 3600, "the plug-in's APE tag"},
  };
  const std::u8string name = path.u8string();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // trunc makes each row replace the previous row's file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(row.input.data()), static_cast<std::streamsize>(row.input.size()));
    EXPECT_EQ(row.expected, Mp3AudioBytes(std::string(name.begin(), name.end())));
  }
  EXPECT_EQ(0u, Mp3AudioBytes(std::string(name.begin(), name.end()) + ".missing"));
}

}  // namespace
}  // namespace orvane::encode
