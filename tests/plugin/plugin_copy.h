// A copy of the plug-in in a test's own folder, beside one fake encoder
// variant, loaded from there with its exports looked up; and the fake's log
// and settings in that folder. For tests that drive many runs through one
// loaded copy (the run tests keep their own fixture).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/module.h"
#include "plugin/exports.h"
#include "tests/plugin/run_support.h"

namespace orvane::test {

class PluginCopy {
 public:
  // The plug-in comes from ORVANE_PLUGIN_FROM_TEST, the fake from fakes/variant
  // beside the test program. loaded() tells whether it all worked.
  PluginCopy(const std::filesystem::path& folder, const char* variant) : folder_(folder) {
    namespace fs = std::filesystem;
    const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    std::error_code error;
    fs::copy_file(plugin, folder_ / plugin.filename(), fs::copy_options::overwrite_existing, error);
    if (error) return;
    fs::copy_file(ExecutableFolder() / "fakes" / variant / platform::kEncoderLibraryName,
                  folder_ / platform::kEncoderLibraryName, fs::copy_options::overwrite_existing,
                  error);
    if (error) return;
    UseEncoderFolder(folder_);
    library_ = std::make_unique<LoadedLibrary>(folder_ / plugin.filename());
    if (!library_->loaded()) return;
    queryEncoder = reinterpret_cast<decltype(&::QueryEncoder)>(library_->Symbol("QueryEncoder"));
    openEx = reinterpret_cast<decltype(&::OpenEx)>(library_->Symbol("OpenEx"));
    write = reinterpret_cast<decltype(&::Write)>(library_->Symbol("Write"));
    close = reinterpret_cast<decltype(&::Close)>(library_->Symbol("Close"));
  }
  ~PluginCopy() {
    library_.reset();
    UseEncoderFolder(std::filesystem::path());
  }
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  bool loaded() const {
    return library_ && library_->loaded() && queryEncoder && openEx && write && close;
  }

  // Replaces the fake's settings.
  void Configure(const std::string& text) const {
    std::ofstream(folder_ / "fake_lame.cfg", std::ios::binary) << text;
  }
  // The fake's log, line by line, and its removal.
  std::vector<std::string> Log() const {
    std::ifstream in(folder_ / "fake_lame.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearLog() const {
    std::error_code ignored;
    std::filesystem::remove(folder_ / "fake_lame.log", ignored);
  }

  decltype(&::QueryEncoder) queryEncoder = nullptr;
  decltype(&::OpenEx) openEx = nullptr;
  decltype(&::Write) write = nullptr;
  decltype(&::Close) close = nullptr;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<LoadedLibrary> library_;
};

// The first word of a log line: the entry point it records.
inline std::string CallOf(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace orvane::test
