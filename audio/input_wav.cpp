// Input on Windows: 16-bit PCM WAV through the program's own RIFF reader.
#include <cstdint>
#include <fstream>
#include <vector>

#include "audio/input.h"
#include "audio/wav_reader.h"
#include "platform/little_endian.h"
#include "platform/utf8_path.h"

namespace orvane::audio {
namespace {

// Hands out the data chunk's samples, turning each little-endian 16-bit pair of bytes into an
// int16_t in host order.
class WavInput final : public InputAudio {
 public:
  WavInput(std::ifstream in, const WavInfo& info) : in_(std::move(in)), reader_(in_, info) {
    frameBytes_ = info.format.blockAlign;
    format_.sampleRate = info.format.sampleRate;
    format_.channels = info.format.channels;
    // Only whole blocks count as frames; the bytes of a partial last frame add nothing.
    format_.frames = info.dataBytes / frameBytes_;
    // Writers that stream (to a pipe) mark a size they never fill in with
    // all ones: that promises nothing.
    format_.promisedFrames = info.dataClamped && info.dataSizeField != UINT32_MAX
                                 ? info.dataSizeField / frameBytes_
                                 : format_.frames;
    format_.description = "16-bit PCM WAV";
  }

  size_t Read(int16_t* out, size_t maxFrames) override {
    // Asks for up to maxFrames whole frames of bytes; every complete sample is converted, but only
    // whole frames are returned.
    bytes_.resize(maxFrames * frameBytes_);
    const size_t got = reader_.Read(bytes_.data(), bytes_.size());
    const size_t samples = got / 2;
    for (size_t i = 0; i < samples; ++i) {
      out[i] = static_cast<int16_t>(platform::ReadLE16(bytes_.data() + 2 * i));
    }
    return got / frameBytes_;
  }
  bool failed() const override { return reader_.failed(); }
  // The samples are copied without any change of depth, so none are ever clipped.
  uint64_t clippedSamples() const override { return 0; }

 private:
  std::ifstream in_;
  WavSampleReader reader_;
  size_t frameBytes_ = 1;
  std::vector<uint8_t> bytes_;
};

}  // namespace

const char kInputFormatsText[] =
    "Reads 16-bit PCM WAV files (plain or extensible header), mono or stereo.\n";

std::unique_ptr<InputAudio> InputAudio::Open(const std::string& utf8Path,
                                             const InputOptions& /*options*/, std::string* error) {
  std::ifstream in(platform::FromUtf8(utf8Path), std::ios::binary);
  if (!in.is_open()) {
    *error = "cannot be read";
    return nullptr;
  }
  WavInfo info;
  std::string problem = ReadWavHeader(in, &info);
  // The header is parsed first and then checked for encodability; the first non-empty reason is
  // returned, and the options are not used.
  if (problem.empty()) problem = CheckEncodable(info.format);
  if (!problem.empty()) {
    *error = problem;
    return nullptr;
  }
  return std::make_unique<WavInput>(std::move(in), info);
}

}  // namespace orvane::audio
