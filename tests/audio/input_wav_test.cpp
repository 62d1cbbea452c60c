// Input on Windows: 16-bit PCM WAV as it is; deeper files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/input.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace orvane::audio {
namespace {

using test_support::Bytes;

// Writes the bytes to path and returns the path as UTF-8 in a std::string. The ofstream is a
// temporary, so it is flushed and closed at the end of the statement, before Open reads the file.
std::string WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // u8string yields char8_t; copying it element by element turns it into the plain char bytes that
  // Open takes as a file name.
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

TEST(InputWav, SixteenBitSamplesComeOutAsTheyAre) {
  test_support::TempFolder folder("orvane-input-wav-");
  std::string error;
  // 300 stereo frames at 32 kHz; the loop below expects the builder to have filled sample i with
  // the value i.
  auto input = InputAudio::Open(WriteFile(folder.path() / "a.wav", test_support::PcmWav(300, 2, 32000)), &error);
  ASSERT_NE(input, nullptr) << error;
  EXPECT_EQ(input->format().sampleRate, 32000u);
  EXPECT_EQ(input->format().frames, 300u);
  EXPECT_EQ(input->format().description, "16-bit PCM WAV");
  std::vector<int16_t> samples(600);
  // Read counts frames, not samples: 300 frames fill all 600 int16 slots.
  EXPECT_EQ(input->Read(samples.data(), 300), 300u);
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i], static_cast<int16_t>(i));
  // Once every frame has been read, Read returns 0.
  EXPECT_EQ(input->Read(samples.data(), 300), 0u);
}

TEST(InputWav, DeeperSamplesAreRefused) {
  test_support::TempFolder folder("orvane-input-wav-");
  const Bytes deep = test_support::Riff({test_support::Chunk("fmt ", test_support::FmtBody(1, 2, 44100, 24)),
                                    test_support::Chunk("data", Bytes(60, 0))});
  std::string error;
  // ReadWavHeader parses a 24-bit header without complaint, but Open refuses the file and names
  // the depth in its error.
  EXPECT_EQ(InputAudio::Open(WriteFile(folder.path() / "deep.wav", deep), &error), nullptr);
  EXPECT_NE(error.find("24 bits"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvane::audio
