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
#include <system_error>
#include <utility>
#include <vector>

#include "platform/module.h"
#include "plugin/exports.h"
#include "tests/plugin/run_support.h"

namespace orvane::test_support {

// The plug-in's exports, looked up by name in a loaded copy; null where
// missing.
struct PluginExports {
  // Looks up every export; false when one is missing.
  bool LookUp(const LoadedLibrary& library) {
    queryEncoder = reinterpret_cast<decltype(&::QueryEncoder)>(library.Symbol("QueryEncoder"));
    openEx = reinterpret_cast<decltype(&::OpenEx)>(library.Symbol("OpenEx"));
    open = reinterpret_cast<decltype(&::Open)>(library.Symbol("Open"));
    write = reinterpret_cast<decltype(&::Write)>(library.Symbol("Write"));
    close = reinterpret_cast<decltype(&::Close)>(library.Symbol("Close"));
    return queryEncoder && openEx && open && write && close;
  }

  decltype(&::QueryEncoder) queryEncoder = nullptr;
  decltype(&::OpenEx) openEx = nullptr;
  decltype(&::Open) open = nullptr;
  decltype(&::Write) write = nullptr;
  decltype(&::Close) close = nullptr;
};

// The fake encoder's files in the folder it was put in: its settings, which
// it reads at every call, and its log of the calls.
class FakeEncoderFiles {
 public:
  explicit FakeEncoderFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Puts the fake variant (a folder under fakes/ beside the test program)
  // into the folder.
  void PutFake(const char* variant, std::error_code& error) const {
    std::filesystem::copy_file(ExecutableFolder() / "fakes" / variant / platform::kEncoderLibraryName,
                               folder_ / platform::kEncoderLibraryName,
                               std::filesystem::copy_options::overwrite_existing, error);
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

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

class PluginCopy : public PluginExports, public FakeEncoderFiles {
 public:
  // The plug-in comes from ORVANE_PLUGIN_FROM_TEST, the fake from fakes/variant
  // beside the test program. loaded() tells whether it all worked.
  PluginCopy(const std::filesystem::path& folder, const char* variant) : FakeEncoderFiles(folder) {
    namespace fs = std::filesystem;
    const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    std::error_code error;
    fs::copy_file(plugin, folder / plugin.filename(), fs::copy_options::overwrite_existing, error);
    if (error) return;
    PutFake(variant, error);
    if (error) return;
    UseEncoderFolder(folder);
    library_ = std::make_unique<LoadedLibrary>(folder / plugin.filename());
    if (library_->loaded()) complete_ = LookUp(*library_);
  }
  ~PluginCopy() {
    library_.reset();
    UseEncoderFolder(std::filesystem::path());
  }
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  bool loaded() const { return complete_; }

 private:
  std::unique_ptr<LoadedLibrary> library_;
  bool complete_ = false;
};

// The first word of a log line: the entry point it records.
inline std::string CallOf(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace orvane::test_support
