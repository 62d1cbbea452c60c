/*
 * Decodes a whole MP3 with libmpg123 into signed 16-bit samples with resync off, counting sample
 * frames as they come. Each MPG123_NEW_FORMAT event records the rate and channels, and a later one
 * that differs fails the check. After MPG123_DONE the decoder is asked for the encoder delay and
 * padding to decide whether the count is gapless.
 */
#include "audio/mp3_decode_check.h"

#include <vector>

#include "audio/mpg123_decoder.h"

namespace orvane::audio {

bool DecodeWholeMp3(const std::string& utf8Path, Mp3Decoded* out, std::string* problem) {
  *out = {};
  // No resync: a damaged frame stops the decode instead of being skipped
  // in silence, which is what the check is for.
  const Mpg123Handle handle = OpenMpg123(utf8Path, MPG123_ENC_SIGNED_16, MPG123_NO_RESYNC, problem);
  if (!handle) return false;
  // Bytes become frames by dividing by 2 and by the channels. For example, 8192 bytes of stereo
  // give 2048 frames.
  std::vector<int16_t> buffer(16384);
  bool formatKnown = false;
  for (;;) {
    size_t bytes = 0;
    const int status =
        mpg123_read(handle.get(), buffer.data(), buffer.size() * sizeof(int16_t), &bytes);
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle.get(), &rate, &channels, &encoding);
      if (formatKnown && (rate != out->rate || channels != out->channels)) {
        *problem = "the stream changes its sample rate or channels midway";
        return false;
      }
      formatKnown = true;
      out->rate = static_cast<uint32_t>(rate);
      out->channels = static_cast<uint16_t>(channels);
    }
    // Bytes that arrive before any format is known are not counted, because channels is still 0.
    if (bytes > 0 && out->channels != 0) {
      out->frames += bytes / sizeof(int16_t) / out->channels;
    }
    if (status == MPG123_DONE) break;
    // A new format that passes the check above keeps the loop going. Any other status besides OK
    // is a decode failure.
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
      *problem = std::string("a frame does not decode: ") + mpg123_strerror(handle.get());
      return false;
    }
  }
  if (!formatKnown) {
    *problem = "holds no MPEG audio";
    return false;
  }
  long delay = -1;
  long padding = -1;
  double unused = 0;
  // Gapless only when both queries succeed and both values are non-negative.
  out->gapless = mpg123_getstate(handle.get(), MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK &&
                 mpg123_getstate(handle.get(), MPG123_ENC_PADDING, &padding, &unused) == MPG123_OK &&
                 delay >= 0 && padding >= 0;
  return true;
}

}  // namespace orvane::audio
