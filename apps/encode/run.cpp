/*
 * Encodes one input file to MP3 through the plug-in's function table. EncodeFile checks that the
 * input opens, opens the decoder, and checks that the output name fits the plug-in's ANSI path and
 * is not the input; only then does it call openEx. From that point, OpenRun closes the run on
 * every return. The loop checks for an interrupt, reads a chunk of whole frames, writes it, and
 * then calls the job's sample and progress callbacks. A failed run removes its partial output. A
 * successful one collects warnings and reads back the output's size and rate. Every error goes
 * through fail, which puts the input's name first.
 */
#include "apps/encode/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "apps/encode/interrupt.h"
#include "apps/encode/mp3_header.h"
#include "apps/encode/outputs.h"
#include "apps/encode/track_item.h"
#include "audio/input.h"
#include "platform/text_convert.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// Why an input cannot be opened, in the words of the file system; "" when
// it is a file that can be tried.
std::string OpenFailure(const fs::path& path) {
  // The type is checked before error, so a missing file or a folder gets its own message.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (status.type() == fs::file_type::directory) return "is a folder, not a file";
  if (error) return error.message();
  // The probe catches a file whose status is readable but whose contents cannot be opened.
  std::ifstream probe(path, std::ios::binary);
  if (!probe.is_open()) return "cannot be read";
  return {};
}

// Closes the run on every way out once OpenEx has succeeded.
class OpenRun {
 public:
  explicit OpenRun(CloseFn close) : close_(close) {}
  ~OpenRun() { End(); }
  OpenRun(const OpenRun&) = delete;
  OpenRun& operator=(const OpenRun&) = delete;
  // Clearing close_ lets End be called early and makes the destructor do nothing afterwards, so
  // close runs once.
  void End() {
    if (close_ != nullptr) close_();
    close_ = nullptr;
  }

 private:
  CloseFn close_;
};

// Why the output cannot be created, or "" when it can; leaves no file
// behind that was not there before.
std::string CreateFailure(const fs::path& path) {
  std::error_code error;
  // A bare file name means the current folder.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) return "the folder does not exist";
  // Only a status that was read successfully is judged here; an error is left to the open probe
  // below.
  if (!error && status.type() != fs::file_type::directory) return "the folder is not a folder";
  // Whether the file existed is read before the probe, because opening in append mode creates a
  // missing file and keeps an existing one's bytes.
  const bool existed = fs::exists(path, error);
  // Reset so that a stale errno from earlier calls is not reported.
  errno = 0;
  bool ok = false;
  {
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    ok = probe.is_open();
  }
  if (!ok) return errno != 0 ? std::strerror(errno) : "it cannot be written";
  // Removes only the file the probe itself created.
  if (!existed) fs::remove(path, error);
  return {};
}

std::string Seconds(uint64_t frames, uint32_t rate) {
  char text[32];
  // 110250 frames at 44100 Hz prints "2.50 s".
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
  return text;
}

}  // namespace

// Rounds the chunk down to whole frames, with at least one frame: 4096 bytes with 6-byte frames
// gives 4092, and 4 bytes gives 6; a frame size of 0 leaves the chunk unchanged.
size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes) {
  if (frameBytes == 0) return chunkBytes;
  const size_t aligned = chunkBytes - chunkBytes % frameBytes;
  return aligned == 0 ? frameBytes : aligned;
}

EncodeResult EncodeFile(const PluginApi& api, const EncodeJob& job) {
  EncodeResult result;
  // Returns a copy of result, so the fields already set, such as the rate, outputPath and
  // interrupted, go along with the error.
  auto fail = [&result, &job](const std::string& what) {
    result.ok = false;
    result.error = job.input + ": " + what;
    return result;
  };

  const fs::path inputPath = platform::FromUtf8(job.input);
  // The file system's reason comes before the decoder's, so a missing file is not reported as a
  // format problem.
  if (std::string why = OpenFailure(inputPath); !why.empty()) return fail(why);
  std::string problem;
  std::unique_ptr<audio::InputAudio> input = audio::InputAudio::Open(job.input, &problem);
  if (!input) return fail(problem);
  const audio::InputFormat& format = input->format();
  result.sampleRate = format.sampleRate;
  result.channels = format.channels;

  // The plug-in takes an ANSI path of limited length; say so here rather
  // than let OpenEx fail without a reason.
  const std::string ansiBase = platform::Utf8ToAnsi(job.outputBase.c_str());
  // If the text does not come back the same from ANSI to UTF-8, the code page replaced some
  // characters.
  if (platform::AnsiToUtf8(ansiBase.c_str()) != job.outputBase) {
    return fail("the output name " + job.outputBase +
                " has characters the system code page cannot hold; choose another with -o");
  }
  if (ansiBase.size() > kMaxOutputBaseBytes) {
    return fail("the output name is too long for the plug-in (" + std::to_string(ansiBase.size()) +
                " bytes, at most " + std::to_string(kMaxOutputBaseBytes) + ")");
  }
  if (OutputIsInput(job.input, job.outputBase)) {
    return fail("the output " + job.outputBase + ".mp3 is the input itself; choose another with -o");
  }
  // Checked before openEx, so an interrupt at this point creates no output.
  if (Interrupted()) {
    result.interrupted = true;
    return fail("interrupted");
  }

  const char* opened =
      api.openEx(ansiBase.c_str(), job.track, 0, format.sampleRate, format.channels, 0);
  // The diagnosis goes in order: a missing encoder library, then an output that cannot be created,
  // and otherwise a stream format the encoder refused.
  if (opened == nullptr) {
    const fs::path outputPath = platform::FromUtf8(job.outputBase + ".mp3");
    if (api.queryEncoder() == nullptr) {
      return fail(
          "the plug-in cannot load the encoder library (is it installed beside the plug-in?)");
    }
    const std::string why = CreateFailure(outputPath);
    if (!why.empty()) return fail("cannot create the output " + job.outputBase + ".mp3: " + why);
    return fail("the encoder library refused a stream of " + std::to_string(format.sampleRate) +
                " Hz, " + std::to_string(format.channels) + " channel(s)");
  }
  // The plug-in's own path is kept; the removal, the Track edit and the size check all use it.
  result.outputPath = platform::AnsiToUtf8(opened);
  OpenRun run(api.close);
  // The job learns of the output only once the file exists.
  if (job.opened) job.opened(result.outputPath);

  // Samples are 16-bit, so a stereo frame is 4 bytes.
  const size_t frameBytes = size_t{format.channels} * 2;
  const size_t chunkFrames = AlignedChunkBytes(job.chunkBytes, frameBytes) / frameBytes;
  std::vector<int16_t> buffer(chunkFrames * format.channels);
  std::string failure;
  uint64_t done = 0;
  for (;;) {
    if (Interrupted()) {
      result.interrupted = true;
      failure = "interrupted";
      break;
    }
    const size_t got = input->Read(buffer.data(), chunkFrames);
    // A read of zero ends the loop at the end of the audio or on a read error; input->failed()
    // tells the two apart after the loop.
    if (got == 0) break;
    // A write returning 0 is a failure.
    if (api.write(buffer.data(), static_cast<uint32_t>(got * frameBytes)) == 0) {
      failure = "the encoder rejected the audio, or the output could not be written (disk full?)";
      break;
    }
    // Samples go to the callback only after the encoder has accepted them.
    if (job.samples) job.samples(buffer.data(), got, format.sampleRate, format.channels);
    done += got;
    if (job.progress) job.progress(done, format.sampleRate);
  }
  // An interrupt or write failure found earlier keeps its own message.
  if (failure.empty() && input->failed()) failure = "reading the audio data failed";
  // Closed before the output is removed, edited or measured, so the plug-in has finished writing
  // it.
  run.End();
  if (!failure.empty()) {
    // A cut-short MP3 would pass for a whole one; do not leave it.
    std::error_code error;
    fs::remove(platform::FromUtf8(result.outputPath), error);
    return fail(failure);
  }
  // The Track item is dropped only when a track was passed in and the job does not keep it;
  // failing to drop it is only a warning.
  if (job.track != nullptr && !job.keepTrackItem && !DropTrackItem(result.outputPath)) {
    result.warnings.push_back(job.input + ": the tag's Track item could not be removed");
  }
  const std::string endProblem = input->endProblem();
  // With 441000 frames promised and 220500 read at 44100 Hz, this says "5.00 s of 10.00 s".
  if (format.promisedFrames > done) {
    result.warnings.push_back(job.input + ": the file is shorter than its header says (" +
                              Seconds(done, format.sampleRate) + " of " +
                              Seconds(format.promisedFrames, format.sampleRate) +
                              "); encoded what is there" +
                              (endProblem.empty() ? "" : " (" + endProblem + ")"));
  } else if (!endProblem.empty()) {
    result.warnings.push_back(job.input + ": the audio ended on damage (" + endProblem +
                              "); encoded what is there");
  }
  if (const uint64_t clipped = input->clippedSamples(); clipped != 0) {
    result.warnings.push_back(job.input + ": " + std::to_string(clipped) +
                              " sample(s) above full scale were clipped");
  }
  result.frames = done;
  // The rate is read back from the MP3 itself, so a rate the encoder changed shows in the summary.
  result.outputRate = Mp3FileSampleRate(result.outputPath);
  std::error_code sizeError;
  const uintmax_t bytes = fs::file_size(platform::FromUtf8(result.outputPath), sizeError);
  // A size that cannot be read gives 0 instead of failing the run.
  result.outputBytes = sizeError ? 0 : static_cast<uint64_t>(bytes);
  result.ok = true;
  return result;
}

}  // namespace orvane::encode
