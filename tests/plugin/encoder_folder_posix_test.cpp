// The plug-in loads its encoder library from its own folder, as an absolute
// path taken when the plug-in loaded: a host that loaded it by a relative
// name and then changed folder must not get a library from the new folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module.h"
#include "plugin/exports.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

// Changes the process's current folder for its scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path old_;
};

TEST(EncoderFolder, RegressionAPlantedLibraryInTheNewCurrentFolderIsNotLoaded) {
  test_support::TempFolder temp("orvane-planted-");
  const fs::path root = temp.path();
  UseStoreIn(root / "config");
  const fs::path plugin = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
  // root/a holds the plug-in and its encoder; root/x/a a planted encoder,
  // which leaves its log beside itself when it loads.
  const FakeEncoderFiles own(root / "a");
  const FakeEncoderFiles planted(root / "x" / "a");
  fs::create_directories(own.folder());
  fs::create_directories(planted.folder());
  fs::copy_file(plugin, own.folder() / plugin.filename());
  std::error_code error;
  own.PutFake("full", error);
  ASSERT_FALSE(error);
  planted.PutFake("full", error);
  ASSERT_FALSE(error);

  std::unique_ptr<CurrentFolder> current = std::make_unique<CurrentFolder>(root);
  // Loaded by a name relative to root, as a host may.
  LoadedLibrary library(fs::path("a") / plugin.filename());
  ASSERT_TRUE(library.loaded());
  PluginExports exports;
  ASSERT_TRUE(exports.LookUp(library));
  // The host moves on to another folder, where "a/" holds the planted copy.
  current.reset();
  current = std::make_unique<CurrentFolder>(root / "x");
  ASSERT_EQ(fs::canonical(root / "x"), fs::current_path());

  EXPECT_NE(nullptr, exports.queryEncoder());
  const std::string base = (root / "song").string();
  ASSERT_NE(nullptr, exports.openEx(base.c_str(), nullptr, 0, 44100, 2, 0));
  const std::vector<int16_t> samples(1152, 5);
  EXPECT_EQ(1, exports.write(samples.data(), static_cast<uint32_t>(samples.size() * 2)));
  exports.close();
  current.reset();

  EXPECT_TRUE(planted.Log().empty()) << "the planted library was loaded";
  ASSERT_FALSE(own.Log().empty()) << "the plug-in's own encoder was not loaded";
  EXPECT_EQ("load", own.Log().front());
  ClearStore();
}

}  // namespace
}  // namespace orvane::test_support
