/*
 * Encodes one WAV file through the plug-in's function table. EncodeFile checks the input, its
 * header and the output name before calling openEx. It then feeds whole-frame chunks to write
 * while updating a progress line, and closes the run through OpenRun whichever way it leaves. A
 * failed stream removes the partial MP3. Each failure returns ok false with the input name in
 * front of the reason. OpenFailure and CreateFailure only explain a failure already seen, in
 * file-system terms.
 */
#include "host/encode_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "host/encode_outputs.h"
#include "host/encode_progress.h"
#include "host/utf8_path.h"
#include "host/wav_reader.h"
#include "platform/text_convert.h"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;

// Why an input cannot be opened, in the words of the file system.
std::string OpenFailure(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (status.type() == fs::file_type::directory) return "is a folder, not a file";
  if (error) return error.message();
  return "cannot be read";
}

// Closes the run on every way out once OpenEx has succeeded.
class OpenRun {
 public:
  explicit OpenRun(CloseFn close) : close_(close) {}
  ~OpenRun() { End(); }
  OpenRun(const OpenRun&) = delete;
  OpenRun& operator=(const OpenRun&) = delete;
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
  // A bare file name is checked against the current folder.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) return "the folder does not exist";
  // When the status itself failed, this test is passed over and the probe below decides.
  if (!error && status.type() != fs::file_type::directory) return "the folder is not a folder";
  const bool existed = fs::exists(path, error);
  errno = 0;
  bool ok = false;
  {
    // Append mode leaves an existing file untouched. errno was cleared so that an older value is
    // not given as the reason.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    ok = probe.is_open();
  }
  if (!ok) return errno != 0 ? std::strerror(errno) : "it cannot be written";
  // Only a file that the probe itself created is removed.
  if (!existed) fs::remove(path, error);
  return {};
}

}  // namespace

// Rounds down to whole frames, with at least one frame: 8192 with 6-byte frames gives 8190, and 3
// with 4-byte frames gives 4. A frame size of 0 leaves the value as given.
size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes) {
  if (frameBytes == 0) return chunkBytes;
  const size_t aligned = chunkBytes - chunkBytes % frameBytes;
  return aligned == 0 ? frameBytes : aligned;
}

EncodeResult EncodeFile(const PluginApi& api, const EncodeJob& job) {
  EncodeResult result;
  auto fail = [&result, &job](const std::string& what) {
    result.ok = false;
    result.error = job.input + ": " + what;
    return result;
  };

  const fs::path inputPath = FromUtf8(job.input);
  std::error_code statError;
  // Some systems open a folder as a stream that then fails to read.
  if (fs::is_directory(inputPath, statError)) return fail(OpenFailure(inputPath));
  std::ifstream in(inputPath, std::ios::binary);
  if (!in.is_open()) return fail(OpenFailure(inputPath));
  WavInfo info;
  std::string problem = ReadWavHeader(in, &info);
  if (problem.empty()) problem = CheckEncodable(info.format);
  if (!problem.empty()) return fail(problem);
  result.sampleRate = info.format.sampleRate;
  result.channels = info.format.channels;

  // The plug-in takes an ANSI path of limited length; say so here rather
  // than let OpenEx fail without a reason.
  const std::string ansiBase = platform::Utf8ToAnsi(job.outputBase.c_str());
  // Characters the system code page cannot hold do not survive the round trip, so the name comes
  // back different.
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

  const char* opened = api.openEx(ansiBase.c_str(), job.track, 0, info.format.sampleRate,
                                  info.format.channels, 0);
  // Causes are tried in order: the encoder library not loaded, then the output not creatable, and
  // otherwise the stream format.
  if (opened == nullptr) {
    const fs::path outputPath = FromUtf8(job.outputBase + ".mp3");
    if (api.queryEncoder() == nullptr) {
      return fail(
          "the plug-in cannot load the encoder library (is it installed beside the plug-in?)");
    }
    const std::string why = CreateFailure(outputPath);
    if (!why.empty()) return fail("cannot create the output " + job.outputBase + ".mp3: " + why);
    return fail("the encoder library refused a stream of " +
                std::to_string(info.format.sampleRate) + " Hz, " +
                std::to_string(info.format.channels) + " channel(s)");
  }
  result.outputPath = platform::AnsiToUtf8(opened);
  // OpenRun is armed only after openEx succeeded, so close is never called for a failed open.
  OpenRun run(api.close);

  const size_t frameBytes = info.format.blockAlign;
  const size_t chunk = AlignedChunkBytes(job.chunkBytes, frameBytes);
  std::vector<uint8_t> buffer(chunk);
  WavSampleReader reader(in, info);
  std::string failure;
  {
    // The inner scope ends before run.End, so the progress line is wiped before the run closes.
    ProgressLine progress(job.progressOut, job.progressOut != nullptr,
                          ToUtf8(inputPath.filename()), info.dataBytes,
                          static_cast<double>(info.format.sampleRate) *
                              static_cast<double>(frameBytes));
    uint64_t done = 0;
    for (;;) {
      const size_t got = reader.Read(buffer.data(), buffer.size());
      if (got == 0) break;
      if (api.write(buffer.data(), static_cast<uint32_t>(got)) == 0) {
        failure = "the encoder rejected the audio, or the output could not be written (disk full?)";
        break;
      }
      done += got;
      progress.Update(done);
    }
    // A write failure wins over a read failure.
    if (failure.empty() && reader.failed()) failure = "reading the audio data failed";
  }
  // The run is ended before the output is removed or reported.
  run.End();
  if (!failure.empty()) {
    // A cut-short MP3 would pass for a whole one; do not leave it.
    std::error_code error;
    fs::remove(FromUtf8(result.outputPath), error);
    return fail(failure);
  }
  // The frame count comes from the header's data size, not from the bytes read.
  result.frames = info.dataBytes / frameBytes;
  result.ok = true;
  return result;
}

}  // namespace orvane::host
