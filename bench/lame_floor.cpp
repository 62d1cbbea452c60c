// The floor for the plug-in's encoding: the same PCM, from memory, in the same
// chunks, straight into libmp3lame with the settings that the plug-in's
// quality row gives the engine (the encoder library's mapping: replay gain
// analysis and the Info header on, no ID3 tag from the engine, quality 2 from
// the plug-in's quality word), and the output into a file with its Info
// header. What is left is the engine's own cost. Prints the times of that
// stretch as orvane_plugin_loop does.
//   orvane_lame_floor ROW INPUT.wav OUTPUT.mp3 [CHUNK_BYTES]
// ROW: 8 (CBR 128), 18 (VBR 5), 25 (Preset Standard) or 27 (Preset Insane).
#include <lame/lame.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/pcm_file.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane_lame_floor: %s\n", message.c_str());
  return 1;
}

bool ApplyRow(lame_t lame, int row) {
  switch (row) {
    case 8:
      lame_set_VBR(lame, vbr_off);
      lame_set_brate(lame, 128);
      return true;
    case 18:
      lame_set_VBR(lame, vbr_default);
      lame_set_VBR_quality(lame, 5.0f);
      return true;
    case 25:
      lame_set_VBR_q(lame, 2);
      lame_set_VBR(lame, vbr_default);
      return true;
    case 27:
      return lame_set_preset(lame, INSANE) != -1;
    default:
      return false;
  }
}

struct LameCloser {
  void operator()(lame_global_struct* lame) const { lame_close(lame); }
};
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Fail("usage: orvane_lame_floor ROW INPUT.wav OUTPUT.mp3 [CHUNK_BYTES]");
  const int row = std::atoi(argv[1]);
  orvane::bench::PcmFile pcm;
  std::string error;
  if (!orvane::bench::ReadPcmWav(argv[2], &pcm, &error)) return Fail(std::string(argv[2]) + ": " + error);
  const size_t channels = pcm.channels;
  size_t chunkFrames = (argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 8192) / (2 * channels);
  if (chunkFrames == 0) return Fail("the chunk holds no whole frame");

  const orvane::bench::Stopwatch stopwatch;
  const std::unique_ptr<lame_global_struct, LameCloser> lame(lame_init());
  if (!lame) return Fail("lame_init failed");
  lame_set_num_channels(lame.get(), static_cast<int>(channels));
  lame_set_in_samplerate(lame.get(), static_cast<int>(pcm.sampleRate));
  lame_set_write_id3tag_automatic(lame.get(), 0);
  lame_set_findReplayGain(lame.get(), 1);
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (!ApplyRow(lame.get(), row)) return Fail("no such row: " + std::to_string(row));
  lame_set_quality(lame.get(), 2);
  if (lame_init_params(lame.get()) < 0) return Fail("lame_init_params failed");

  const std::unique_ptr<FILE, FileCloser> out(std::fopen(argv[3], "wb"));
  if (!out) return Fail(std::string("cannot create ") + argv[3]);
  // The engine's documented worst case: 1.25 bytes a sample plus 7200.
  std::vector<unsigned char> mp3(chunkFrames * 5 / 4 + 7200);
  const size_t totalFrames = pcm.samples.size() / channels;
  for (size_t frame = 0; frame < totalFrames; frame += chunkFrames) {
    const size_t count = totalFrames - frame < chunkFrames ? totalFrames - frame : chunkFrames;
    const int got = lame_encode_buffer_interleaved(lame.get(), pcm.samples.data() + frame * channels,
                                                   static_cast<int>(count), mp3.data(),
                                                   static_cast<int>(mp3.size()));
    if (got < 0) return Fail("the engine failed");
    if (std::fwrite(mp3.data(), 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got)) {
      return Fail("write failed");
    }
  }
  const int got = lame_encode_flush(lame.get(), mp3.data(), static_cast<int>(mp3.size()));
  if (got < 0) return Fail("the flush failed");
  std::fwrite(mp3.data(), 1, static_cast<size_t>(got), out.get());
  // The Info header goes over the first frame, which the engine left blank for it.
  const size_t infoBytes = lame_get_lametag_frame(lame.get(), mp3.data(), mp3.size());
  if (infoBytes > 0 && infoBytes <= mp3.size()) {
    std::fseek(out.get(), 0, SEEK_SET);
    std::fwrite(mp3.data(), 1, infoBytes, out.get());
  }
  if (std::fflush(out.get()) != 0) return Fail("write failed");
  orvane::bench::PrintTimes(stopwatch.Elapsed());
  return 0;
}
