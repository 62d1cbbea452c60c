// The entry points of the encoder library, as plain C functions. Everything
// else in the library is hidden. No exception leaves an entry point.
#include <lame/lame.h>

#include <cstring>
#include <mutex>
#include <type_traits>

#include "lame_enc/info_frame_file.h"
#include "lame_enc/lame_stream.h"
#include "lame_enc/result_codes.h"
#include "lame_enc/stream_table.h"
#include "lame_enc/encoder_api.h"

#define LAME_ENC_EXPORT extern "C" __attribute__((visibility("default")))

using orvane::lame_enc::BE_CONFIG;
using orvane::lame_enc::BE_VERSION;
using orvane::lame_enc::StreamHandle;
namespace le = orvane::lame_enc;

namespace {

// This library's own version, in the record's first two bytes.
constexpr uint8_t kLibraryMajor = 1;
constexpr uint8_t kLibraryMinor = 0;

// Writes the header of the stream under handle into fileName and, when the
// stream is closed, lets it go. The caller holds the table's lock.
uint32_t WriteHeader(le::StreamTable& table, StreamHandle handle, const char* fileName) {
  const le::LameStream* stream = table.Find(handle);
  if (stream == nullptr) return le::kResultInvalidHandle;
  // Before the flush the engine's counts are not final.
  if (!stream->flushed()) return le::kResultInvalidHandle;
  if (fileName == nullptr) return le::kResultInvalidParameters;
  const std::vector<uint8_t> frame = stream->InfoFrame();
  // A stream configured without the header has nothing to write.
  const uint32_t result = frame.empty() ? le::kResultOk : le::WriteInfoFrame(fileName, frame);
  if (result == le::kResultOk) table.ReleaseIfClosed(handle);
  return result;
}

}  // namespace

// Fills the whole record: zeros, this library's version in bytes 0 and 1 and
// the libmp3lame version it runs on in bytes 2 (major) and 3 (minor). A null
// record is ignored.
LAME_ENC_EXPORT void beVersion(BE_VERSION* version) {
  if (version == nullptr) return;
  lame_version_t engine{};
  get_lame_version_numerical(&engine);
  std::memset(version, 0, sizeof *version);
  version->dllMajor = kLibraryMajor;
  version->dllMinor = kLibraryMinor;
  version->engineMajor = static_cast<uint8_t>(engine.major);
  version->engineMinor = static_cast<uint8_t>(engine.minor);
}

// Starts a stream configured by config. On success returns 0 and sets
// *stream, *samplesPerChunk (one frame's samples, all channels counted: a
// suggested chunk) and *minOutputBytes (the output area that such a chunk and
// the final flush need at most, counted at the rate the engine encodes at,
// which may be higher than the input's); see result_codes.h for the
// failures, which leave the out-values alone.
LAME_ENC_EXPORT uint32_t beInitStream(BE_CONFIG* config, uint32_t* samplesPerChunk,
                                      uint32_t* minOutputBytes, StreamHandle* stream) {
  if (config == nullptr || samplesPerChunk == nullptr || minOutputBytes == nullptr ||
      stream == nullptr) {
    return le::kResultInvalidParameters;
  }
  try {
    uint32_t result = le::kResultOk;
    std::unique_ptr<le::LameStream> created = le::LameStream::Create(*config, &result);
    if (!created) return result;
    const uint32_t chunk = created->samplesPerChunk();
    const uint32_t bytes = created->minOutputBytes();
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    *stream = table.Add(std::move(created));
    *samplesPerChunk = chunk;
    *minOutputBytes = bytes;
    return le::kResultOk;
  } catch (...) {
    return le::kResultNoMoreHandles;
  }
}

// Encodes sampleCount interleaved 16-bit samples (all channels counted; in
// stereo an unpaired last sample waits for the next call). The call cannot
// see the size of output: it must hold libmp3lame's worst case for the call
// at the engine's rate, 1.25 bytes per sample per channel that the engine
// encodes plus 7200 (minOutputBytes for a chunk of samplesPerChunk). Sets
// *outputLength to the bytes placed there (0 on failure, never more than
// that worst case); 0, or kResultInvalidHandle for a handle that is not an
// open stream, kResultInvalidParameters for a null pointer, the engine's
// failure, and kResultStreamFailed for every call after one.
LAME_ENC_EXPORT uint32_t beEncodeChunk(StreamHandle stream, uint32_t sampleCount,
                                       const int16_t* samples, uint8_t* output,
                                       uint32_t* outputLength) {
  if (outputLength == nullptr) return le::kResultInvalidParameters;
  *outputLength = 0;
  if (output == nullptr || (samples == nullptr && sampleCount != 0)) {
    return le::kResultInvalidParameters;
  }
  try {
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    le::LameStream* open = table.FindOpen(stream);
    if (open == nullptr) return le::kResultInvalidHandle;
    return open->Encode(samples, sampleCount, output, open->CallOutputBytes(sampleCount),
                        outputLength);
  } catch (...) {
    return le::kResultEncoderFailed;
  }
}

// Flushes the stream: the engine's last frames go to output, which must hold
// the minOutputBytes that beInitStream reported. Sets *outputLength on every
// call (0 on failure, and on calls after the first); 0 or the failure.
LAME_ENC_EXPORT uint32_t beDeinitStream(StreamHandle stream, uint8_t* output,
                                        uint32_t* outputLength) {
  if (outputLength == nullptr) return le::kResultInvalidParameters;
  *outputLength = 0;
  if (output == nullptr) return le::kResultInvalidParameters;
  try {
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    le::LameStream* open = table.FindOpen(stream);
    if (open == nullptr) return le::kResultInvalidHandle;
    return open->Flush(output, outputLength);
  } catch (...) {
    return le::kResultEncoderFailed;
  }
}

// Ends the stream: it takes no more calls except for its header, whose data
// is kept until beWriteInfoTag / beWriteVBRHeader has written it or the next
// stream starts. 0, or kResultInvalidHandle if the stream is not open.
LAME_ENC_EXPORT uint32_t beCloseStream(StreamHandle stream) {
  try {
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    return table.Close(stream) ? le::kResultOk : le::kResultInvalidHandle;
  } catch (...) {
    return le::kResultEncoderFailed;
  }
}

// Writes the Info/Xing frame of the flushed stream over the first frame of
// the finished file fileName (closed by the caller). 0 also when the stream
// was configured without the header (nothing is written then);
// kResultInvalidHandle for an unknown or unflushed stream, kResultFileFailed
// when the file cannot be opened, does not start with a frame or cannot be
// written (it is left unchanged where it can be).
LAME_ENC_EXPORT uint32_t beWriteInfoTag(StreamHandle stream, const char* fileName) {
  try {
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    return WriteHeader(table, stream, fileName);
  } catch (...) {
    return le::kResultEncoderFailed;
  }
}

// As beWriteInfoTag, for the most recently closed stream; kResultInvalidHandle
// when its header has been written already or another stream has started.
LAME_ENC_EXPORT uint32_t beWriteVBRHeader(const char* fileName) {
  try {
    le::StreamTable& table = le::StreamTable::Instance();
    const std::lock_guard guard(table.lock());
    return WriteHeader(table, table.LastClosed(), fileName);
  } catch (...) {
    return le::kResultEncoderFailed;
  }
}

// The entry points have exactly the types the plug-in looks them up as.
static_assert(std::is_same_v<decltype(&beVersion), orvane::lame_enc::BeVersionFn>);
static_assert(std::is_same_v<decltype(&beInitStream), orvane::lame_enc::BeInitStreamFn>);
static_assert(std::is_same_v<decltype(&beEncodeChunk), orvane::lame_enc::BeEncodeChunkFn>);
static_assert(std::is_same_v<decltype(&beDeinitStream), orvane::lame_enc::BeDeinitStreamFn>);
static_assert(std::is_same_v<decltype(&beCloseStream), orvane::lame_enc::BeCloseStreamFn>);
static_assert(std::is_same_v<decltype(&beWriteVBRHeader), orvane::lame_enc::BeWriteVbrHeaderFn>);
static_assert(std::is_same_v<decltype(&beWriteInfoTag), orvane::lame_enc::BeWriteInfoTagFn>);
