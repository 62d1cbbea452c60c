/*
 * Builds the --version text: the program's own compiled-in version, the plug-in's version and
 * path, and the encoder library the plug-in reports, followed by the licence notice. PluginVersion
 * finds the plug-in's version by reading the whole module file. It scans for the version-mark
 * prefix followed by a short run of version characters ending in a NUL byte.
 */
#include "apps/encode/command_line/version.h"

#include <filesystem>
#include <fstream>

#include "apps/licence/licence_notice.h"
#include "platform/utf8_path.h"
#include "plugin/resources/version_mark.h"

#ifndef ORVANE_VERSION
#error "the build defines ORVANE_VERSION, the project's version"
#endif

namespace orvane::encode {
namespace {

// A version is short; anything longer is not one.
constexpr size_t kMaxVersionChars = 32;

bool IsVersionChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-' || c == '+' || c == '~';
}

}  // namespace

const char kProgramVersion[] = ORVANE_VERSION;

std::string PluginVersion(const std::string& path) {
  std::ifstream in(platform::FromUtf8(path), std::ios::binary | std::ios::ate);
  // Because the file is opened at its end, tellg gives its size; a file that cannot be opened
  // gives -1 and an empty result.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  // A module of ours is a few megabytes; anything far larger is not one, and
  // its size need not fit a 32-bit program's counts.
  constexpr std::streamoff kMaxModuleBytes = std::streamoff{256} << 20;
  if (size < 0 || size > kMaxModuleBytes) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  // The seek back to the start is needed because the stream was positioned at the end to measure
  // it.
  if (!in.seekg(0) || !in.read(bytes.data(), static_cast<std::streamsize>(size))) return {};
  const std::string prefix = plugin::kVersionMarkPrefix;
  for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
    const size_t first = at + prefix.size();
    size_t end = first;
    while (end < bytes.size() && end - first <= kMaxVersionChars && IsVersionChar(bytes[end])) ++end;
    if (end > first && end < bytes.size() && bytes[end] == '\0') return bytes.substr(first, end - first);
  }
  return {};
}

std::string VersionText(const std::string& pluginPath, const PluginFacts& facts) {
  std::string text = std::string("orvane-encode ") + kProgramVersion + "\n";
  // Without a loaded plug-in the encoder cannot be asked for, so the text ends early with the load
  // error.
  if (!facts.loaded) {
    text += "plug-in: not found (looked for " + pluginPath + ": " + facts.loadError + ")\n";
    text += "encoder library: not known without the plug-in\n";
    return text + apps::kLicenceNotice + "\n";
  }
  text += "plug-in: orvane_mp3 " + (facts.version.empty() ? std::string("(version unknown)") : facts.version) +
          " (" + pluginPath + ")\n";
  if (facts.encoder == nullptr) {
    text += "encoder library: not found (the plug-in cannot load it; is it installed beside the plug-in?)\n";
  } else {
    text += std::string("encoder library: ") + facts.encoder + "\n";
  }
  return text + apps::kLicenceNotice + "\n";
}

}  // namespace orvane::encode
