#include "tests/plugin/fake_lame_enc.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "lame_enc/encoder_api.h"

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using orvane::lame_enc::BE_CONFIG;
using orvane::lame_enc::BE_VERSION;
using orvane::lame_enc::StreamHandle;

namespace fake_lame {
namespace {

// The size of the plug-in's output buffer, which the encoder is not told.
constexpr uint64_t kCallerBufferBytes = 65536;

struct Config {
  uint32_t initResult = 0;
  StreamHandle stream = 333;
  uint32_t encodeFailAt = 0;
  std::string output = "echo";
  uint32_t flushBytes = 8;
  uint32_t versionMajor = 3;
  uint32_t versionMinor = 9;
  uint32_t outRate = 0;      // 0: as LAME picks it
  uint32_t minOutput = 0;    // 0: as the LAME DLL reports it
  uint32_t overrun = 0;
  uint32_t claim = 0;
  uint32_t faultAt = 0;      // 0: no fault
  std::string fault = "fail";
  uint32_t encodeDelayMs = 0;
};

uint32_t encodeCalls = 0;
uint32_t streamCalls = 0;  // calls of the entry points with a result, since load
uint32_t modeOfStream = 0;  // BE_CONFIG mode of the last stream
uint64_t inputRate = 44100;
uint64_t outputRate = 44100;
uint64_t framesIn = 0;   // input sample frames taken since beInitStream
uint32_t heldSamples = 0;  // a stereo sample waiting for its partner

// The rate LAME encodes at, at the most: the MPEG rate at or above the input's.
uint32_t LameOutputRate(uint32_t rate) {
  for (uint32_t mpeg : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u}) {
    if (rate <= mpeg) return mpeg;
  }
  return 48000;
}

Config ReadConfig() {
  Config config;
  FILE* file = std::fopen((OwnFolder() + "fake_lame.cfg").c_str(), "r");
  if (file == nullptr) return config;
  char key[64];
  char value[64];
  while (std::fscanf(file, "%63s %63s", key, value) == 2) {
    const uint32_t number = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
    if (std::strcmp(key, "init_result") == 0) config.initResult = number;
    // All bits of the pointer-sized handle, not the 32 of the other numbers.
    if (std::strcmp(key, "stream") == 0) {
      config.stream = static_cast<StreamHandle>(std::strtoull(value, nullptr, 0));
    }
    if (std::strcmp(key, "encode_fail_at") == 0) config.encodeFailAt = number;
    if (std::strcmp(key, "output") == 0) config.output = value;
    if (std::strcmp(key, "flush_bytes") == 0) config.flushBytes = number;
    if (std::strcmp(key, "out_rate") == 0) config.outRate = number;
    if (std::strcmp(key, "min_output") == 0) config.minOutput = number;
    if (std::strcmp(key, "overrun") == 0) config.overrun = number;
    if (std::strcmp(key, "claim") == 0) config.claim = number;
    if (std::strcmp(key, "fault_at") == 0) config.faultAt = number;
    if (std::strcmp(key, "fault") == 0) config.fault = value;
    if (std::strcmp(key, "encode_delay_ms") == 0) config.encodeDelayMs = number;
    if (std::strcmp(key, "version") == 0) {
      config.versionMajor = number;
      if (std::fscanf(file, "%63s", value) == 1) {
        config.versionMinor = static_cast<uint32_t>(std::strtoul(value, nullptr, 0));
      }
    }
  }
  std::fclose(file);
  return config;
}

void Log(const std::string& line) {
  FILE* file = std::fopen((OwnFolder() + "fake_lame.log").c_str(), "ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

// Decimal text without std::to_string, whose inline tables would pin the
// library in memory on Linux (unique symbols make dlclose keep it).
std::string Decimal(long long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", n);
  return text;
}
std::string HandleText(StreamHandle handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(handle));
  return text;
}

std::string Hex(const void* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

long long FileSize(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The header write: four letters over the start of a file of 4 bytes or more.
void MarkHeader(const char* name, const char* letters) {
  FILE* file = std::fopen(name, "r+b");
  if (file == nullptr) return;
  std::fseek(file, 0, SEEK_END);
  if (std::ftell(file) >= 4) {
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(letters, 1, 4, file);
  }
  std::fclose(file);
}

// Counts a call of an entry point with a result; the fault's mode (owned by
// config) when this is the call that fault_at names, else nullptr.
const char* FaultOfThisCall(const Config& config) {
  const uint32_t call = ++streamCalls;
  return config.faultAt != 0 && call == config.faultAt ? config.fault.c_str() : nullptr;
}

bool Is(const char* fault, const char* mode) {
  return fault != nullptr && std::strcmp(fault, mode) == 0;
}

// What a faulty call that puts out bytes does after its output: "oversize"
// reports a length no buffer holds; "overrun" writes one byte past the
// caller's buffer and reports the whole buffer.
void FaultOnOutput(const char* fault, uint8_t* output, uint32_t* outputLength) {
  if (Is(fault, "oversize")) *outputLength = 0xFFFFFFFFu;
  if (Is(fault, "overrun")) {
    output[kCallerBufferBytes] = 0x5A;
    *outputLength = static_cast<uint32_t>(kCallerBufferBytes);
  }
}

// The header write: "fail" writes nothing, "short" two of the four letters,
// both with an error result.
uint32_t WriteHeader(const char* fault, const char* name, const char* letters) {
  if (Is(fault, "fail")) return 1;
  if (Is(fault, "short")) {
    const char partial[2] = {letters[0], letters[1]};
    FILE* file = std::fopen(name, "r+b");
    if (file == nullptr) return 1;
    std::fwrite(partial, 1, 2, file);
    std::fclose(file);
    return 1;
  }
  MarkHeader(name, letters);
  return 0;
}

}  // namespace

void OnLoad() {
  encodeCalls = 0;
  streamCalls = 0;
  Log("load");
}

void OnUnload() { Log("unload"); }

}  // namespace fake_lame

using fake_lame::Log;

#ifndef FAKE_LAME_WITHOUT_beVersion
FAKE_EXPORT void ORVANE_CDECL beVersion(BE_VERSION* version) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  bool zeroed = true;
  for (size_t i = 0; i < sizeof *version; ++i) {
    if (reinterpret_cast<const uint8_t*>(version)[i] != 0) zeroed = false;
  }
  // Bytes 0 and 1 (the library's own version) differ from the engine's, so
  // that reading the wrong pair shows.
  version->dllMajor = 1;
  version->dllMinor = 77;
  version->engineMajor = static_cast<uint8_t>(config.versionMajor);
  version->engineMinor = static_cast<uint8_t>(config.versionMinor);
  Log(std::string("beVersion zeroed=") + (zeroed ? "1" : "0"));
}
#endif

#ifndef FAKE_LAME_WITHOUT_beInitStream
FAKE_EXPORT uint32_t ORVANE_CDECL beInitStream(BE_CONFIG* config, uint32_t* samplesPerChunk,
                                               uint32_t* minOutputBytes, StreamHandle* stream) {
  const fake_lame::Config settings = fake_lame::ReadConfig();
  const char* fault = fake_lame::FaultOfThisCall(settings);
  Log("beInitStream config=" + fake_lame::Hex(config, sizeof *config) +
      (fault != nullptr ? std::string(" fault=") + fault : std::string()));
  if (settings.initResult != 0) return settings.initResult;
  if (fake_lame::Is(fault, "fail")) return 1;
  fake_lame::modeOfStream = config->mode;
  fake_lame::inputRate = config->sampleRate == 0 ? 1 : config->sampleRate;
  fake_lame::outputRate =
      settings.outRate != 0 ? settings.outRate : fake_lame::LameOutputRate(config->sampleRate);
  fake_lame::framesIn = 0;
  fake_lame::heldSamples = 0;
  // As the LAME DLL reports them: one frame at the output rate and its worst
  // case, both as if the rate were kept.
  const uint32_t frame = fake_lame::outputRate >= 32000 ? 1152 : 576;
  *samplesPerChunk = frame * (config->mode == 3 ? 1 : 2);
  *minOutputBytes = settings.minOutput != 0 ? settings.minOutput : (frame * 5 + 3) / 4 + 7200;
  // An area larger than any caller's buffer.
  if (fake_lame::Is(fault, "oversize")) *minOutputBytes = 0xFFFFFFFFu;
  *stream = settings.stream;
  return 0;
}
#endif

#ifndef FAKE_LAME_WITHOUT_beEncodeChunk
FAKE_EXPORT uint32_t ORVANE_CDECL beEncodeChunk(StreamHandle stream, uint32_t sampleCount,
                                                const int16_t* samples, uint8_t* output,
                                                uint32_t* outputLength) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  if (config.encodeDelayMs != 0) {
    Log("beEncodeChunk entered");
    std::this_thread::sleep_for(std::chrono::milliseconds(config.encodeDelayMs));
  }
  const uint32_t call = ++fake_lame::encodeCalls;
  const char* fault = fake_lame::FaultOfThisCall(config);
  const bool fail =
      (config.encodeFailAt != 0 && call == config.encodeFailAt) || fake_lame::Is(fault, "fail");
  uint64_t wanted = 0;
  if (config.output == "echo") {
    wanted = uint64_t{sampleCount} * 2;
  } else if (config.output == "worst") {
    // LAME's worst case at the rate it encodes at: 1.25 bytes for every
    // sample per channel that this call adds at the output rate, and 7,200
    // for frames still in the engine.
    const uint64_t channels = fake_lame::modeOfStream == 3 ? 1 : 2;
    const uint64_t taken = fake_lame::heldSamples + uint64_t{sampleCount};
    fake_lame::heldSamples = static_cast<uint32_t>(taken % channels);
    const uint64_t before = fake_lame::framesIn * fake_lame::outputRate / fake_lame::inputRate;
    fake_lame::framesIn += taken / channels;
    const uint64_t after = fake_lame::framesIn * fake_lame::outputRate / fake_lame::inputRate;
    wanted = ((after - before) * 5 + 3) / 4 + 7200;
  }
  // Never past the caller's buffer, but say so when the call could have been.
  const bool overflow = wanted > fake_lame::kCallerBufferBytes;
  const uint32_t produced =
      static_cast<uint32_t>(overflow ? fake_lame::kCallerBufferBytes : wanted);
  std::string line = "beEncodeChunk stream=" + fake_lame::HandleText(stream) +
                     " samples=" + fake_lame::Decimal(sampleCount) + " first=" +
                     (sampleCount > 0 ? fake_lame::Decimal(samples[0]) : std::string("-")) +
                     " overflow=" + (overflow ? "1" : "0") +
                     (fault != nullptr ? std::string(" fault=") + fault : std::string());
  // A failed call leaves the output length as it was.
  if (fail) {
    Log(line + " result=1");
    return 1;
  }
  if (config.output == "echo") {
    std::memcpy(output, samples, produced);
  } else {
    std::memset(output, static_cast<int>(call & 0xFF), produced);
  }
  *outputLength = produced;
  // A library that writes past the buffer (as the LAME DLL did at raised
  // rates), or reports more than it holds.
  if (config.overrun != 0) {
    std::memset(output + fake_lame::kCallerBufferBytes, 0x5A, config.overrun);
    *outputLength = static_cast<uint32_t>(fake_lame::kCallerBufferBytes);
    line += " overrun=" + fake_lame::Decimal(config.overrun);
  }
  if (config.claim != 0) *outputLength = config.claim;
  fake_lame::FaultOnOutput(fault, output, outputLength);
  Log(line + " out=" + fake_lame::Decimal(produced));
  return 0;
}
#endif

#ifndef FAKE_LAME_WITHOUT_beDeinitStream
FAKE_EXPORT uint32_t ORVANE_CDECL beDeinitStream(StreamHandle stream, uint8_t* output,
                                                 uint32_t* outputLength) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  const char* fault = fake_lame::FaultOfThisCall(config);
  Log("beDeinitStream stream=" + fake_lame::HandleText(stream) + " out=" +
      fake_lame::Decimal(config.flushBytes) +
      (fault != nullptr ? std::string(" fault=") + fault : std::string()));
  // A failed call leaves the output length as it was.
  if (fake_lame::Is(fault, "fail")) return 1;
  std::memset(output, 0xF1, config.flushBytes);
  *outputLength = config.flushBytes;
  fake_lame::FaultOnOutput(fault, output, outputLength);
  return 0;
}
#endif

#ifndef FAKE_LAME_WITHOUT_beCloseStream
FAKE_EXPORT uint32_t ORVANE_CDECL beCloseStream(StreamHandle stream) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  const char* fault = fake_lame::FaultOfThisCall(config);
  Log("beCloseStream stream=" + fake_lame::HandleText(stream) +
      (fault != nullptr ? std::string(" fault=") + fault : std::string()));
  return fake_lame::Is(fault, "fail") ? 1 : 0;
}
#endif

#ifndef FAKE_LAME_WITHOUT_beWriteVBRHeader
FAKE_EXPORT uint32_t ORVANE_CDECL beWriteVBRHeader(const char* fileName) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  const char* fault = fake_lame::FaultOfThisCall(config);
  Log(std::string("beWriteVBRHeader file=") + fileName +
      " size=" + fake_lame::Decimal(fake_lame::FileSize(fileName)) +
      (fault != nullptr ? std::string(" fault=") + fault : std::string()));
  return fake_lame::WriteHeader(fault, fileName, "XING");
}
#endif

#ifndef FAKE_LAME_WITHOUT_beWriteInfoTag
FAKE_EXPORT uint32_t ORVANE_CDECL beWriteInfoTag(StreamHandle stream, const char* fileName) {
  const fake_lame::Config config = fake_lame::ReadConfig();
  const char* fault = fake_lame::FaultOfThisCall(config);
  Log("beWriteInfoTag stream=" + fake_lame::HandleText(stream) + " file=" + fileName +
      " size=" + fake_lame::Decimal(fake_lame::FileSize(fileName)) +
      (fault != nullptr ? std::string(" fault=") + fault : std::string()));
  return fake_lame::WriteHeader(fault, fileName, "INFO");
}
#endif
