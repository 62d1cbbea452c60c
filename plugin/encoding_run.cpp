#include "plugin/encoding_run.h"

#include <cstring>

#include "platform/module.h"
#include "plugin/chunk_split.h"
#include "plugin/close_tagging.h"
#include "plugin/encoder_state.h"
#include "plugin/library_handle.h"
#include "plugin/quality.h"

namespace orvane::plugin {
namespace {

constexpr char kExtension[] = ".mp3";

lame_enc::BE_CONFIG BuildConfig() {
  lame_enc::BE_CONFIG config;
  std::memset(&config, 0, sizeof config);
  config.configKind = lame_enc::kConfigKindLame;
  config.layoutVersion = lame_enc::kConfigLayoutVersion;
  config.recordSize = sizeof config;
  config.sampleRate = EncoderState.sampleRate;
  config.mode = EncoderState.channelCount == 1 ? lame_enc::kModeMono : lame_enc::kModeStereo;
  config.writeVbrHeader = 1;
  config.qualityWord = lame_enc::kQualityWord;
  ApplyQualityIndex(config);
  return config;
}

// Appends the first length bytes of the output buffer to the file. Flushed at
// once so that a full disk shows in the result of this chunk, not a later one.
bool AppendOutput(uint32_t length) {
  FILE* output = EncoderState.output;
  const size_t written = std::fwrite(EncoderState.outputBuffer, 1, length, output);
  return written == length && std::fflush(output) == 0;
}

void FillGuard() {
  std::memcpy(EncoderState.outputGuard, kOutputGuardPattern.data(), kOutputGuardSize);
}

// After every encoder call: the encoder stayed inside the buffer and reports
// no more than it holds. Otherwise the run is marked broken.
bool OutputStayedInBuffer() {
  const EncoderStateRecord& s = EncoderState;
  const bool intact = s.outputLength <= kOutputBufferSize &&
                      std::memcmp(s.outputGuard, kOutputGuardPattern.data(), kOutputGuardSize) == 0;
  if (!intact) EncoderState.encoderBroken = true;
  return intact;
}

// Ends a stream that Open refuses after the encoder opened it. The LAME DLL
// frees a stream's memory (all of the encoder's state) only in
// beWriteInfoTag, which the interface calls after beCloseStream; without it
// every refused Open would keep that for good. The empty name opens no file, so nothing is written.
// The stream is not flushed: a stream refused for its output size could
// overrun the buffer doing so.
void AbandonStream() {
  EncoderStateRecord& s = EncoderState;
  s.beCloseStream(s.stream);
  if (s.beWriteInfoTag != nullptr) s.beWriteInfoTag(s.stream, "");
}

}  // namespace

const char* OpenRunEx(const char* path, const TrackInfo* trackInfo, uint32_t sampleRate,
                      uint32_t channelCount, uint32_t flags) {
  if ((flags & 0xFFFF) != 0) return nullptr;
  // The encoder knows mono and stereo only: any other count would be encoded
  // as stereo, the samples paired up wrongly and the length off.
  const auto channels = static_cast<uint16_t>(channelCount & 0xFFFF);
  if (channels != 1 && channels != 2) return nullptr;
  // Checked before the format is stored: a refused call changes nothing.
  if (EncoderState.runOpen) return nullptr;
  EncoderState.sampleRate = sampleRate;
  EncoderState.channelCount = channels;
  return OpenRun(path, trackInfo);
}

const char* OpenRun(const char* path, const TrackInfo* trackInfo) {
  if (EncoderState.runOpen) return nullptr;
  EncoderStateRecord& s = EncoderState;

  LibraryHandle library(platform::LoadEncoderLibrary(platform::kEncoderLibraryName));
  if (!library) return nullptr;
  s.beInitStream = LookUp<lame_enc::BeInitStreamFn>(library.get(), "beInitStream");
  s.beEncodeChunk = LookUp<lame_enc::BeEncodeChunkFn>(library.get(), "beEncodeChunk");
  s.beDeinitStream = LookUp<lame_enc::BeDeinitStreamFn>(library.get(), "beDeinitStream");
  s.beCloseStream = LookUp<lame_enc::BeCloseStreamFn>(library.get(), "beCloseStream");
  s.beWriteVBRHeader = LookUp<lame_enc::BeWriteVbrHeaderFn>(library.get(), "beWriteVBRHeader");
  s.beWriteInfoTag = LookUp<lame_enc::BeWriteInfoTagFn>(library.get(), "beWriteInfoTag");
  if (s.beInitStream == nullptr || s.beEncodeChunk == nullptr || s.beDeinitStream == nullptr ||
      s.beCloseStream == nullptr || s.beWriteVBRHeader == nullptr) {
    return nullptr;
  }

  s.trackInfo = trackInfo;
  LoadQualityIndex();
  lame_enc::BE_CONFIG config = BuildConfig();
  uint32_t samplesPerChunk = 0;
  uint32_t minOutputBytes = 0;
  // The stream is not closed when the encoder refuses to open it.
  if (s.beInitStream(&config, &samplesPerChunk, &minOutputBytes, &s.stream) != 0) return nullptr;
  // Every call must fit the output buffer at the rate the encoder really
  // uses; a stream for which not even one sample frame is safe is refused.
  s.samplesPerCall = MaxSamplesPerCall(s.sampleRate, s.channelCount,
                                       {samplesPerChunk, minOutputBytes}, kOutputBufferSize);
  if (s.samplesPerCall == 0) {
    AbandonStream();
    return nullptr;
  }

  // The host's name, ".mp3" and the terminator must fit the fixed buffer; a
  // longer name is refused rather than cut. A missing or empty one names no
  // file: "" would make a hidden ".mp3" in whatever folder is current.
  const size_t pathBytes = path == nullptr ? 0 : strnlen(path, kMaxHostPathBytes + 1);
  if (pathBytes == 0 || pathBytes > kMaxHostPathBytes) {
    AbandonStream();
    return nullptr;
  }
  std::memset(s.outputPath, 0, sizeof s.outputPath);
  std::memcpy(s.outputPath, path, pathBytes);
  std::memcpy(s.outputPath + pathBytes, kExtension, sizeof kExtension - 1);

  s.output = std::fopen(s.outputPath, "w+b");
  if (s.output == nullptr) {
    AbandonStream();
    return nullptr;
  }
  s.library = library.release();
  FillGuard();
  s.encoderBroken = false;
  s.runOpen = true;
  return s.outputPath;
}

int32_t WriteRun(const void* samples, uint32_t byteCount) {
  if (!EncoderState.runOpen || EncoderState.encoderBroken) return 0;
  // No samples to read behind a null pointer: the encoder would read from it.
  if (samples == nullptr && byteCount / 2 != 0) return 0;
  EncoderStateRecord& s = EncoderState;
  const int16_t* piece = static_cast<const int16_t*>(samples);
  uint32_t remaining = byteCount / 2;
  // A chunk goes to the encoder in pieces, each appended to the file as soon
  // as it is encoded. When a later piece fails, Write returns 0 and the
  // earlier pieces stay in the file: the encoder has taken them into its
  // stream, and cutting their bytes out would break it. The run stays open as
  // after any failed Write (the host may write on or Close); whether the
  // encoder takes more is its own matter (ours refuses every call on a stream
  // after an engine error). An encoder that wrote past the buffer, though, is
  // never called again (see encoderBroken).
  // At least one call, also for no samples: the encoder's result decides.
  do {
    const uint32_t count = remaining < s.samplesPerCall ? remaining : s.samplesPerCall;
    const uint32_t result =
        s.beEncodeChunk(s.stream, count, piece, s.outputBuffer, &s.outputLength);
    if (!OutputStayedInBuffer() || result != 0) return 0;
    if (!AppendOutput(s.outputLength)) return 0;
    piece += count;
    remaining -= count;
  } while (remaining > 0);
  return 1;
}

void CloseRun() {
  if (!EncoderState.runOpen) return;
  EncoderStateRecord& s = EncoderState;
  s.runOpen = false;
  LibraryHandle library(s.library);

  // Results here are not examined: every step runs whatever failed before.
  // A broken encoder gets no flush and writes no header: both would work on
  // a stream in no known state.
  if (!s.encoderBroken) {
    // A failed flush may leave the length of the last chunk's output, whose
    // bytes are in the file already: nothing of it is appended.
    s.outputLength = 0;
    const uint32_t flushed = s.beDeinitStream(s.stream, s.outputBuffer, &s.outputLength);
    if (OutputStayedInBuffer() && flushed == 0 && s.outputLength != 0) {
      AppendOutput(s.outputLength);
    }
  }
  s.beCloseStream(s.stream);
  std::fclose(s.output);
  // The encoder reopens the closed file by name to write its header.
  if (!s.encoderBroken) {
    if (s.beWriteInfoTag != nullptr) {
      s.beWriteInfoTag(s.stream, s.outputPath);
    } else {
      s.beWriteVBRHeader(s.outputPath);
    }
  }
  library.reset();
  TagFinishedFile(s.outputPath, s.trackInfo);
}

}  // namespace orvane::plugin
