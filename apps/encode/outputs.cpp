/*
 * Maps each input to an output base name, the path without ".mp3", from the -o value. PlanOutputs
 * treats an existing folder or a name ending in a separator as a folder for all outputs, and
 * otherwise as one output. It refuses one named output for several inputs and two inputs with the
 * same base. OutputIsInput checks whether base plus ".mp3" is already the input file.
 */
#include "apps/encode/outputs.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "apps/encode/options.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

bool EndsWithSeparator(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  // A backslash counts as a separator only where it is the platform's own separator.
  return last == '/' || (last == '\\' && fs::path::preferred_separator == '\\');
}

}  // namespace

std::string DefaultOutputBase(const std::string& input) {
  fs::path path = platform::FromUtf8(input);
  path.replace_extension();
  return platform::ToUtf8(path);
}

std::string PlanOutputs(const std::vector<std::string>& inputs, const std::string& output,
                        std::vector<std::string>* bases) {
  bases->clear();
  std::error_code error;
  // An error from is_directory, as for a missing path, counts as not a folder.
  const bool toFolder =
      !output.empty() && (EndsWithSeparator(output) || fs::is_directory(platform::FromUtf8(output), error));
  if (!output.empty() && !toFolder && inputs.size() > 1) {
    return "-o names one output, but " + std::to_string(inputs.size()) +
           " inputs were given (use an existing folder with several inputs)";
  }
  std::set<fs::path> seen;
  for (const std::string& input : inputs) {
    std::string base;
    if (output.empty()) {
      base = DefaultOutputBase(input);
    } else if (toFolder) {
      base = platform::ToUtf8(platform::FromUtf8(output) / platform::FromUtf8(input).filename().replace_extension());
    } else if (HasMp3Extension(output)) {
      // The plug-in adds ".mp3" itself.
      base = output.substr(0, output.size() - 4);
      // "x/.mp3" would leave the base "x/", which names no file.
      if (base.empty() || EndsWithSeparator(base)) {
        return "the output " + output + " has no name before its \".mp3\"";
      }
    } else {
      base = output;
    }
    // Compared as written; the lexical form catches "a/./x" beside "a/x".
    if (!seen.insert(platform::FromUtf8(base).lexically_normal()).second) {
      return "two inputs would both be written to " + base + ".mp3";
    }
    bases->push_back(std::move(base));
  }
  return {};
}

bool OutputIsInput(const std::string& input, const std::string& base) {
  std::error_code error;
  // equivalent reports an error when either path does not exist, which gives false here.
  return fs::equivalent(platform::FromUtf8(input), platform::FromUtf8(base + ".mp3"), error) && !error;
}

}  // namespace orvane::encode
