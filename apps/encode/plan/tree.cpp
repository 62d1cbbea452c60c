#include "apps/encode/plan/tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "apps/encode/plan/outputs.h"
#include "audio/input.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Extensions that only audio has: such a file that cannot be read is an
// input that failed (a damaged FLAC), not a file to pass over.
bool HasAudioExtension(const fs::path& path) {
  // The second line: formats libsndfile does not decode (ALAC in MP4,
  // WavPack, Monkey's Audio, WMA, DSD, TTA), which fail with its reason
  // rather than pass unseen.
  static const char* const kAudio[] = {".wav", ".wave", ".flac", ".aif", ".aiff", ".aifc", ".w64",
                                       ".rf64", ".caf", ".au", ".snd", ".ogg", ".oga", ".opus",
                                       ".m4a", ".wv", ".ape", ".wma", ".dsf", ".dff", ".tta"};
  const std::string extension = Lower(platform::ToUtf8(path.extension()));
  return std::find_if(std::begin(kAudio), std::end(kAudio),
                      [&](const char* e) { return extension == e; }) != std::end(kAudio);
}

bool IsHidden(const fs::path& name) {
  const std::string text = platform::ToUtf8(name);
  return !text.empty() && text[0] == '.';
}

// What becomes of one file found in a folder.
TreeAction Classify(const fs::path& file, bool allowLossy) {
  const std::string name = platform::ToUtf8(file.filename());
  if (HasMp3Extension(name) || IsCoverImage(name)) return TreeAction::kCopy;
  std::string ignored;
  audio::InputOptions options;
  options.allowLossy = allowLossy;
  const std::string utf8 = platform::ToUtf8(file);
  if (audio::InputAudio::Open(utf8, options, &ignored) != nullptr) return TreeAction::kEncode;
  if (!allowLossy) {
    options.allowLossy = true;
    if (audio::InputAudio::Open(utf8, options, &ignored) != nullptr) return TreeAction::kSkipLossy;
  }
  return HasAudioExtension(file) ? TreeAction::kEncode : TreeAction::kLeaveOut;
}

std::string Walk(const fs::path& root, const fs::path& mirror, const fs::path& outputFolder,
                 bool allowLossy, std::vector<TreeFile>* files) {
  std::error_code error;
  std::vector<fs::path> found;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (IsHidden(it->path().filename()) ||
        (it->is_directory(ignored) && fs::equivalent(it->path(), outputFolder, ignored))) {
      if (it->is_directory(ignored)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ignored)) found.push_back(it->path());
  }
  if (error) return "the folder " + platform::ToUtf8(root) + " cannot be read: " + error.message();
  std::sort(found.begin(), found.end());
  for (const fs::path& file : found) {
    TreeFile item;
    item.action = Classify(file, allowLossy);
    const fs::path relative = file.lexically_relative(root);
    fs::path target = mirror / relative;
    if (item.action != TreeAction::kCopy) target.replace_extension(".mp3");
    item.input = platform::ToUtf8(file);
    if (item.action != TreeAction::kLeaveOut) item.target = platform::ToUtf8(target);
    item.album = platform::ToUtf8(file.parent_path());
    files->push_back(std::move(item));
  }
  return {};
}

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() &&
         (text.back() == '/' || (text.back() == '\\' && fs::path::preferred_separator == '\\'));
}

// Where a folder given as input is mirrored, as cp -r and rsync do: under
// its own name below the output folder, or, written with a trailing
// separator, its contents right there. "." and ".." (and names ending in
// them) have no name of their own and give their contents.
fs::path MirrorOf(const std::string& input, const fs::path& out) {
  if (EndsWithSeparator(input)) return out;
  const fs::path name = platform::FromUtf8(input).lexically_normal().filename();
  if (name.empty() || name == "." || name == "..") return out;
  return out / name;
}

}  // namespace

bool IsCoverImage(const std::string& name) {
  const fs::path path = platform::FromUtf8(name);
  const std::string stem = Lower(platform::ToUtf8(path.stem()));
  const std::string extension = Lower(platform::ToUtf8(path.extension()));
  const bool coverName = stem == "cover" || stem == "folder" || stem == "front";
  const bool image = extension == ".jpg" || extension == ".jpeg" || extension == ".png" ||
                     extension == ".gif" || extension == ".bmp" || extension == ".webp";
  return coverName && image;
}

bool HasFolderInput(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code error;
    if (fs::is_directory(platform::FromUtf8(input), error)) return true;
  }
  return false;
}

std::string PlanTree(const std::vector<std::string>& inputs, const std::string& outputFolder,
                     bool allowLossy, std::vector<TreeFile>* files) {
  files->clear();
  const fs::path out = platform::FromUtf8(outputFolder);
  for (const std::string& input : inputs) {
    const fs::path path = platform::FromUtf8(input);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      if (std::string why = Walk(path, MirrorOf(input, out), out, allowLossy, files); !why.empty()) {
        return why;
      }
      continue;
    }
    TreeFile item;
    item.input = input;
    item.target = platform::ToUtf8(out / path.filename().replace_extension(".mp3"));
    item.album = platform::ToUtf8(path.parent_path());
    files->push_back(std::move(item));
  }
  return {};
}

}  // namespace orvane::encode
