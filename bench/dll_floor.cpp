// The Windows build's floor: the same PCM, from memory, straight into
// lame_enc.dll's entry points with the record that the plug-in fills for
// row 25 (Preset Standard), without the plug-in; the output into a file and
// the DLL's header over its first frame, as at Close. Run under wine beside
// orvane-encode.exe, it shows what the plug-in adds to the DLL's own cost.
//   orvane_dll_floor INPUT.wav OUTPUT.mp3
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/pcm_file.h"
#include "lame_enc/encoder_api.h"

namespace {

namespace lame_enc = orvane::lame_enc;

constexpr uint32_t kPresetStandard = 6;

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane_dll_floor: %s\n", message.c_str());
  return 1;
}

struct ModuleCloser {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: orvane_dll_floor INPUT.wav OUTPUT.mp3");
  orvane::bench::PcmFile pcm;
  std::string error;
  if (!orvane::bench::ReadPcmWav(argv[1], &pcm, &error)) return Fail(std::string(argv[1]) + ": " + error);

  const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser> dll(LoadLibraryA("lame_enc.dll"));
  if (!dll) return Fail("cannot load lame_enc.dll");
  const auto init = LookUp<lame_enc::BeInitStreamFn>(dll.get(), "beInitStream");
  const auto encode = LookUp<lame_enc::BeEncodeChunkFn>(dll.get(), "beEncodeChunk");
  const auto deinit = LookUp<lame_enc::BeDeinitStreamFn>(dll.get(), "beDeinitStream");
  const auto close = LookUp<lame_enc::BeCloseStreamFn>(dll.get(), "beCloseStream");
  const auto header = LookUp<lame_enc::BeWriteVbrHeaderFn>(dll.get(), "beWriteVBRHeader");
  if (!init || !encode || !deinit || !close || !header) return Fail("lame_enc.dll lacks an entry point");

  lame_enc::BE_CONFIG config;
  std::memset(&config, 0, sizeof config);
  config.configKind = lame_enc::kConfigKindLame;
  config.layoutVersion = lame_enc::kConfigLayoutVersion;
  config.recordSize = sizeof config;
  config.sampleRate = pcm.sampleRate;
  config.mode = pcm.channels == 1 ? lame_enc::kModeMono : lame_enc::kModeStereo;
  config.writeVbrHeader = 1;
  config.qualityWord = lame_enc::kQualityWord;
  config.preset = kPresetStandard;
  uint32_t samplesPerChunk = 0;
  uint32_t minOutputBytes = 0;
  lame_enc::StreamHandle stream = 0;
  if (init(&config, &samplesPerChunk, &minOutputBytes, &stream) != 0 || samplesPerChunk == 0) {
    return Fail("beInitStream failed");
  }
  std::unique_ptr<FILE, FileCloser> out(std::fopen(argv[2], "wb"));
  if (!out) return Fail(std::string("cannot create ") + argv[2]);
  std::vector<uint8_t> mp3(minOutputBytes);
  const size_t total = pcm.samples.size();
  for (size_t at = 0; at < total; at += samplesPerChunk) {
    const auto count = static_cast<uint32_t>(total - at < samplesPerChunk ? total - at : samplesPerChunk);
    uint32_t got = 0;
    if (encode(stream, count, pcm.samples.data() + at, mp3.data(), &got) != 0) return Fail("beEncodeChunk failed");
    std::fwrite(mp3.data(), 1, got, out.get());
  }
  uint32_t got = 0;
  if (deinit(stream, mp3.data(), &got) == 0) std::fwrite(mp3.data(), 1, got, out.get());
  close(stream);
  out.reset();
  header(argv[2]);
  return 0;
}
