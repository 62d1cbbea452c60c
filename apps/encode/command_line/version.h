// What orvane-encode --version says: the program's version, the plug-in's
// and the encoder library's, and the licence.
#pragma once

#include <string>

namespace orvane::encode {

// The program's version, the project's.
extern const char kProgramVersion[];

// The version that the plug-in module at path (UTF-8) carries in its file
// (plugin/resources/version_mark.h). "" when the file cannot be read or
// carries none.
std::string PluginVersion(const std::string& path);

// What the plug-in found at pluginPath reports, for VersionText.
struct PluginFacts {
  bool loaded = false;
  std::string loadError;      // why it did not load, when it did not
  std::string version;        // PluginVersion's result
  const char* encoder = nullptr;  // QueryEncoder's text; null: no encoder library
};

// The --version text, four lines: the program, the plug-in (or where it was
// looked for), the encoder library (or why it is not known), the copyright
// and licence.
std::string VersionText(const std::string& pluginPath, const PluginFacts& facts);

}  // namespace orvane::encode
