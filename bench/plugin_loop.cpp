// The player's side of an encoding, in one process: loads the plug-in, opens
// a run at the stored quality row, hands it the PCM from memory in chunks of
// the player's size and closes it. Prints the times of that stretch only, so
// that it can be set against the bare engine loop (lame_floor) on the same PCM.
//   orvane_plugin_loop PLUGIN.so INPUT.wav OUTPUT_BASE [CHUNK_BYTES]
// The output is OUTPUT_BASE.mp3 (the plug-in adds the extension).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/pcm_file.h"

namespace {

using OpenExCall = const char* (*)(const char*, const void*, uint32_t, uint32_t, uint32_t, uint32_t);
using WriteCall = int32_t (*)(const void*, uint32_t);
using CloseCall = int32_t (*)();

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane_plugin_loop: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Fail("usage: orvane_plugin_loop PLUGIN INPUT.wav OUTPUT_BASE [CHUNK_BYTES]");
  orvane::bench::PcmFile pcm;
  std::string error;
  if (!orvane::bench::ReadPcmWav(argv[2], &pcm, &error)) return Fail(std::string(argv[2]) + ": " + error);
  const size_t frameBytes = 2 * pcm.channels;
  size_t chunkBytes = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 8192;
  chunkBytes -= chunkBytes % frameBytes;
  if (chunkBytes == 0) return Fail("the chunk holds no whole frame");

  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) return Fail(dlerror());
  const auto openEx = reinterpret_cast<OpenExCall>(dlsym(plugin, "OpenEx"));
  const auto write = reinterpret_cast<WriteCall>(dlsym(plugin, "Write"));
  const auto close = reinterpret_cast<CloseCall>(dlsym(plugin, "Close"));
  if (openEx == nullptr || write == nullptr || close == nullptr) return Fail("the plug-in lacks an export");

  const orvane::bench::Stopwatch stopwatch;
  if (openEx(argv[3], nullptr, 0, pcm.sampleRate, pcm.channels, 0) == nullptr) return Fail("OpenEx failed");
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.samples.data());
  const size_t total = pcm.samples.size() * sizeof(int16_t);
  for (size_t at = 0; at < total; at += chunkBytes) {
    const size_t count = total - at < chunkBytes ? total - at : chunkBytes;
    if (write(bytes + at, static_cast<uint32_t>(count)) != 1) {
      close();
      return Fail("Write failed");
    }
  }
  close();
  orvane::bench::PrintTimes(stopwatch.Elapsed());
  dlclose(plugin);
  return 0;
}
