#include "apps/encode/convert/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "apps/encode/process/interrupt.h"
#include "apps/encode/convert/mp3_header.h"
#include "apps/encode/convert/pump.h"
#include "apps/encode/plan/outputs.h"
#include "apps/encode/output/output_target.h"
#include "apps/encode/output/standard_streams.h"
#include "audio/input.h"
#include "platform/text_convert.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// Why an input cannot be opened, in the words of the file system; "" when
// it is a file that can be tried.
std::string OpenFailure(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (status.type() == fs::file_type::directory) return "is a folder, not a file";
  if (error) return error.message();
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
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) return "the folder does not exist";
  if (!error && status.type() != fs::file_type::directory) return "the folder is not a folder";
  const bool existed = fs::exists(path, error);
  errno = 0;
  bool ok = false;
  {
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    ok = probe.is_open();
  }
  if (!ok) return errno != 0 ? std::strerror(errno) : "it cannot be written";
  if (!existed) fs::remove(path, error);
  return {};
}

// Why OpenEx returned null, in the user's words.
std::string OpenExFailure(const PluginApi& api, const std::string& base,
                          const audio::InputFormat& format) {
  if (api.queryEncoder() == nullptr) {
    return "the plug-in cannot load the encoder library (is it installed beside the plug-in?)";
  }
  const fs::path temporary = platform::FromUtf8(base + ".mp3");
  const std::string why = CreateFailure(temporary);
  if (!why.empty()) return "cannot create a file in the output's folder: " + why;
  return "the encoder library refused a stream of " + std::to_string(format.sampleRate) + " Hz, " +
         std::to_string(format.channels) + " channel(s)";
}


}  // namespace

EncodeResult EncodeFile(const PluginApi& api, const EncodeJob& job) {
  EncodeResult result;
  auto fail = [&result, &job](const std::string& what) {
    result.ok = false;
    result.error = job.input + ": " + what;
    return result;
  };

  const std::string& source = job.readFrom.empty() ? job.input : job.readFrom;
  if (std::string why = OpenFailure(platform::FromUtf8(source)); !why.empty()) return fail(why);
  std::string problem;
  audio::InputOptions inputOptions;
  inputOptions.dither = job.dither;
  inputOptions.allowLossy = job.allowLossy;
  inputOptions.downmix = job.downmix;
  std::unique_ptr<audio::InputAudio> input =
      audio::InputAudio::Open(source, inputOptions, &problem);
  if (!input) return fail(problem);
  const audio::InputFormat& format = input->format();
  result.sampleRate = format.sampleRate;
  result.channels = format.channels;
  result.downmixedFrom = format.downmixedFrom;

  if (OutputIsInput(job.input, job.target)) {
    return fail("the output " + job.target + " is the input itself; choose another with -o");
  }
  if (Interrupted()) {
    result.interrupted = true;
    return fail("interrupted");
  }

  // From OpenEx to Close the plug-in (and the encoder library, which
  // reopens the file by its name) works in the output's folder: a name of
  // any length reaches it as the short temporary name.
  OutputTarget output(job.target);
  const std::string base = output.temporaryBase();
  bool entered = false;
  std::string failure;
  const std::string folderProblem = output.InFolder([&] {
    entered = true;
    const char* opened =
        api.openEx(base.c_str(), job.track, 0, format.sampleRate, format.channels, 0);
    if (opened == nullptr) {
      failure = OpenExFailure(api, base, format);
      return std::string();
    }
    result.outputPath = output.temporary();
    OpenRun run(api.close);
    if (job.opened) job.opened(result.outputPath);
    failure = Pump(api, job, *input, &result);
    // Damage found at the end fails the file like any other failure: the
    // output so far is discarded and the user's older file stays.
    if (failure.empty()) failure = DamageFailure(job, *input, &result);
    return std::string();
  });
  if (!entered) {
    const std::string why = CreateFailure(platform::FromUtf8(output.temporary()));
    return fail("cannot create a file in the output's folder: " +
                (why.empty() ? folderProblem : why));
  }
  // Every later name would be taken from the wrong folder.
  if (!folderProblem.empty()) return fail(folderProblem);
  if (!failure.empty()) {
    // A cut-short MP3 would pass for a whole one; do not leave it.
    // (outputPath stays: it says there was one, which the interrupt line tells.)
    output.Discard();
    return fail(failure);
  }
  AddInputWarnings(job, *input, &result);
  result.outputRate = Mp3FileSampleRate(result.outputPath);
  std::error_code sizeError;
  const uintmax_t bytes = fs::file_size(platform::FromUtf8(result.outputPath), sizeError);
  result.outputBytes = sizeError ? 0 : static_cast<uint64_t>(bytes);
  // Before the finishing step adds the ID3v2 tag and the cover: the frames
  // that the plug-in wrote, without its APE tag.
  result.audioBytes = Mp3AudioBytes(result.outputPath);
  result.ok = true;
  return result;
}

}  // namespace orvane::encode
