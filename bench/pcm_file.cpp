#include "bench/pcm_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/little_endian.h"

namespace orvane::bench {

using platform::ReadLE16;
using platform::ReadLE32;


bool ReadPcmWav(const char* path, PcmFile* pcm, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = ReadLE32(chunk + 4);
    const size_t body = at + 8;
    const size_t room = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= room) {
      if (ReadLE16(chunk + 8) != 1 || ReadLE16(chunk + 22) != 16) {
        *error = "not 16-bit PCM";
        return false;
      }
      pcm->channels = ReadLE16(chunk + 10);
      pcm->sampleRate = ReadLE32(chunk + 12);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
      // A data size beyond the file (a stream that was cut) takes what is there.
      const size_t count = (size < room ? size : room) / 2;
      pcm->samples.resize(count);
      for (size_t i = 0; i < count; ++i) {
        pcm->samples[i] = static_cast<int16_t>(ReadLE16(bytes.data() + body + 2 * i));
      }
      return pcm->channels == 1 || pcm->channels == 2 ? true : (*error = "not mono or stereo", false);
    }
    at = body + size + (size & 1);
  }
  *error = "no fmt and data chunks";
  return false;
}

}  // namespace orvane::bench
