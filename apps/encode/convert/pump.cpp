/*
 * Pump reads 16-bit interleaved frames from the input and writes them to the plug-in until the
 * input runs dry, Write fails or Ctrl-C arrives, leaving the count in result->frames.
 * DamageFailure then turns that count and the input's end state, via InputDamage, into either a
 * failure or a warning. AddInputWarnings adds clipping warnings for an input encoded whole.
 */
#include "apps/encode/convert/pump.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "apps/encode/process/interrupt.h"

namespace orvane::encode {
namespace {

std::string Seconds(uint64_t frames, uint32_t rate) {
  char text[32];
  // For example, 44100 frames at 44100 Hz give "1.00 s".
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
  return text;
}

}  // namespace

size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes) {
  if (frameBytes == 0) return chunkBytes;
  // With 8192 bytes and three channels (6-byte frames), 8192 % 6 is 2, so 8190; a 4-byte request
  // rounds to 0 and becomes one 6-byte frame.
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
    // Checked before each read, so at most one more chunk is written after Ctrl-C.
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
    // Runs only after Write accepted the chunk, so a rejected chunk is never measured.
    if (job.samples) job.samples(buffer.data(), got, format.sampleRate, format.channels);
    done += got;
    if (job.progress) job.progress(done, format.sampleRate);
  }
  // Set on every way out, because DamageFailure judges the input by how many frames were handed
  // over.
  result->frames = done;
  return failure;
}

std::string InputDamage(const audio::InputAudio& input, uint64_t frames) {
  const audio::InputFormat& format = input.format();
  std::string reason = input.endProblem();
  if (reason.empty() && input.failed()) reason = "reading the audio data failed";
  const bool cutShort = format.promisedFrames > frames;
  const std::string stops = "the audio stops at " + Seconds(frames, format.sampleRate) + " of the " +
                            Seconds(format.promisedFrames, format.sampleRate) +
                            " its header promises";
  // Where the damage is, when the decoder said: the stop may lie far after it.
  std::optional<uint64_t> at = input.damageAt();
  // A reason without a position puts the damage where reading stopped.
  if (!at && !reason.empty()) at = frames;
  // With neither a reason nor a position, only a short read is reported.
  if (!at) return cutShort ? stops : std::string();
  return "damaged audio at " + Seconds(*at, format.sampleRate) +
         (reason.empty() ? std::string() : " (" + reason + ")") +
         (cutShort ? "; " + stops : std::string());
}

std::string DamageFailure(const EncodeJob& job, const audio::InputAudio& input,
                          EncodeResult* result) {
  const std::string damage = InputDamage(input, result->frames);
  if (damage.empty()) return {};
  if (!job.allowDamaged) return damage + "; --allow-damaged encodes what decodes";
  const audio::InputFormat& format = input.format();
  std::string lost = "; encoded what decodes";
  // E.g. 220500 promised frames, 44100 read at 44100 Hz: "4.00 s lost".
  if (format.promisedFrames > result->frames) {
    lost += ", " + Seconds(format.promisedFrames - result->frames, format.sampleRate) + " lost";
  }
  result->warnings.push_back(job.input + ": " + damage + lost);
  return {};
}

void AddInputWarnings(const EncodeJob& job, const audio::InputAudio& input, EncodeResult* result) {
  if (const uint64_t clipped = input.clippedSamples(); clipped != 0) {
    result->warnings.push_back(job.input + ": " + std::to_string(clipped) +
                               " sample(s) above full scale were clipped");
  }
}

}  // namespace orvane::encode
