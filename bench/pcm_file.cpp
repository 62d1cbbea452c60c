#include "bench/pcm_file.h"

#include <fstream>

#include "audio/wav_reader.h"
#include "platform/little_endian.h"

namespace orvane::bench {

// Through the programs' own WAV reader: the chunk walk, the format checks and
// a data chunk that claims more than the file holds are handled as there.
bool ReadPcmWav(const char* path, PcmFile* pcm, std::string* problem) {
  std::ifstream in(path, std::ios::binary);
  audio::WavInfo info;
  if (std::string why = audio::ReadWavHeader(in, &info); !why.empty()) {
    *problem = why;
    return false;
  }
  if (std::string why = audio::CheckEncodable(info.format); !why.empty()) {
    *problem = why;
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.dataBytes));
  audio::WavSampleReader reader(in, info);
  size_t got = 0;
  while (got < bytes.size()) {
    const size_t read = reader.Read(bytes.data() + got, bytes.size() - got);
    if (read == 0) break;
    got += read;
  }
  if (reader.failed() || got != bytes.size()) {
    *problem = "the sample data could not be read";
    return false;
  }
  pcm->sampleRate = info.format.sampleRate;
  pcm->channels = info.format.channels;
  pcm->samples.resize(got / 2);
  for (size_t i = 0; i < pcm->samples.size(); ++i) {
    pcm->samples[i] = static_cast<int16_t>(platform::ReadLE16(bytes.data() + 2 * i));
  }
  return true;
}

}  // namespace orvane::bench
