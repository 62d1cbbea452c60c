#include "apps/encode/convert/pump.h"

#include <cstdio>
#include <vector>

#include "apps/encode/process/interrupt.h"

namespace orvane::encode {
namespace {

std::string Seconds(uint64_t frames, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
  return text;
}

}  // namespace

size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes) {
  if (frameBytes == 0) return chunkBytes;
  const size_t aligned = chunkBytes - chunkBytes % frameBytes;
  return aligned == 0 ? frameBytes : aligned;
}

std::string Pump(const PluginApi& api, const EncodeJob& job, audio::InputAudio& input,
                 EncodeResult* result) {
  const audio::InputFormat& format = input.format();
  const size_t frameBytes = size_t{format.channels} * 2;
  const size_t chunkFrames = AlignedChunkBytes(job.chunkBytes, frameBytes) / frameBytes;
  std::vector<int16_t> buffer(chunkFrames * format.channels);
  uint64_t done = 0;
  std::string failure;
  for (;;) {
    if (Interrupted()) {
      result->interrupted = true;
      failure = "interrupted";
      break;
    }
    const size_t got = input.Read(buffer.data(), chunkFrames);
    if (got == 0) break;
    if (api.write(buffer.data(), static_cast<uint32_t>(got * frameBytes)) == 0) {
      failure = "the encoder rejected the audio, or the output could not be written (disk full?)";
      break;
    }
    if (job.samples) job.samples(buffer.data(), got, format.sampleRate, format.channels);
    done += got;
    if (job.progress) job.progress(done, format.sampleRate);
  }
  if (failure.empty() && input.failed()) failure = "reading the audio data failed";
  result->frames = done;
  return failure;
}

void AddInputWarnings(const EncodeJob& job, const audio::InputAudio& input, EncodeResult* result) {
  const audio::InputFormat& format = input.format();
  const std::string endProblem = input.endProblem();
  if (format.promisedFrames > result->frames) {
    result->warnings.push_back(job.input + ": the file is shorter than its header says (" +
                               Seconds(result->frames, format.sampleRate) + " of " +
                               Seconds(format.promisedFrames, format.sampleRate) +
                               "); encoded what is there" +
                               (endProblem.empty() ? "" : " (" + endProblem + ")"));
  } else if (!endProblem.empty()) {
    result->warnings.push_back(job.input + ": the audio ended on damage (" + endProblem +
                               "); encoded what is there");
  }
  if (const uint64_t clipped = input.clippedSamples(); clipped != 0) {
    result->warnings.push_back(job.input + ": " + std::to_string(clipped) +
                               " sample(s) above full scale were clipped");
  }
}

}  // namespace orvane::encode
