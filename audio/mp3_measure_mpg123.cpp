#include "audio/mp3_measure.h"

#include <vector>

#include "audio/mpg123_decoder.h"

namespace orvane::audio {
namespace {

// The format that the decoder now reports: the meter is made for the first
// one; a format that is not float, or that changes the rate or channels
// midway, is refused (false, *error set).
bool TakeFormat(mpg123_handle* decoder, std::unique_ptr<LoudnessMeter>* meter, long* rate,
                int* channels, std::string* problem) {
  long newRate = 0;
  int newChannels = 0;
  int encoding = 0;
  if (mpg123_getformat(decoder, &newRate, &newChannels, &encoding) != MPG123_OK ||
      encoding != MPG123_ENC_FLOAT_32) {
    *problem = "the decoder gives no float samples for this stream";
    return false;
  }
  if (*meter && (newRate != *rate || newChannels != *channels)) {
    *problem = "the stream changes its sample rate or channels midway";
    return false;
  }
  *rate = newRate;
  *channels = newChannels;
  if (!*meter) {
    *meter = LoudnessMeter::Create(static_cast<uint32_t>(newRate),
                                   static_cast<uint16_t>(newChannels), problem);
    if (!*meter) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<LoudnessMeter> MeasureMp3(const std::string& utf8Path, std::string* problem) {
  // Float output, so that the decoder's overshoot above full scale reaches
  // the meter instead of being clipped to 16 bits.
  const Mpg123Handle handle = OpenMpg123(utf8Path, MPG123_ENC_FLOAT_32, 0, problem);
  if (!handle) return nullptr;
  std::unique_ptr<LoudnessMeter> meter;
  std::vector<float> buffer(16384);
  long rate = 0;
  int channels = 0;
  for (;;) {
    size_t bytes = 0;
    const int status =
        mpg123_read(handle.get(), buffer.data(), buffer.size() * sizeof(float), &bytes);
    if (status == MPG123_NEW_FORMAT && !TakeFormat(handle.get(), &meter, &rate, &channels, problem)) {
      return nullptr;
    }
    if (bytes > 0) {
      if (!meter) {
        *problem = "the decoder gave samples before their format";
        return nullptr;
      }
      const size_t frames = bytes / sizeof(float) / static_cast<size_t>(channels);
      if (!meter->AddFloat(buffer.data(), frames)) {
        *problem = "the loudness meter failed (out of memory?)";
        return nullptr;
      }
    }
    if (status == MPG123_DONE) break;
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
      *problem = std::string("decoding failed: ") + mpg123_strerror(handle.get());
      return nullptr;
    }
  }
  if (!meter) {
    *problem = "holds no MPEG audio";
    return nullptr;
  }
  return meter;
}

}  // namespace orvane::audio
