// The built plug-in DLL as the player sees it: exactly the six exports under
// undecorated names. With it, everything a user gets in bin/ (the plug-in,
// both programs, the encoder DLL) is built for this machine and imports only
// DLLs of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugin/pe_image.h"
#include "tests/plugin/run_support.h"
#include "win32compat/types.h"

namespace orvane::test_support {
namespace {

// File names in bin/, the user's part of the build tree.
const char* const kShippedModules[] = {ORVANE_PLUGIN_FILE, ORVANE_ENCODE_FILE, ORVANE_TAGS_FILE,
                                       "lame_enc.dll"};

std::optional<PeImage> ModuleImage(const char* file) {
  return PeImage::Load((ExecutableFolder() / ORVANE_BIN_FROM_TEST / file).string());
}

TEST(PluginModuleTest, ExportsExactlyTheSixFunctionsUndecorated) {
  const std::optional<PeImage> image = ModuleImage(ORVANE_PLUGIN_FILE);
  ASSERT_TRUE(image.has_value());
  std::optional<std::vector<std::string>> names = image->ExportNames();
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Close", "Configure", "Open", "OpenEx",
                                              "QueryEncoder", "Write"}));
}

// A 64-bit host cannot load a 32-bit plug-in or encoder, nor the other way round.
TEST(PluginModuleTest, ShippedModulesAreBuiltForThisMachine) {
  for (const char* file : kShippedModules) {
    SCOPED_TRACE(file);
    const std::optional<PeImage> image = ModuleImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->machine(), kMachineOfThisBuild);
    EXPECT_EQ(image->pe32Plus(), sizeof(void*) == 8);
  }
}

TEST(PluginModuleTest, ShippedModulesImportOnlySystemDlls) {
  char system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
  for (const char* file : kShippedModules) {
    SCOPED_TRACE(file);
    const std::optional<PeImage> image = ModuleImage(file);
    ASSERT_TRUE(image.has_value());
    const std::optional<std::vector<std::string>> dlls = image->ImportedDlls();
    ASSERT_TRUE(dlls.has_value());
    EXPECT_FALSE(dlls->empty());
    for (const std::string& dll : *dlls) {
      std::string lower = dll;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The runtimes of the compiler must be inside the module, not beside it.
      EXPECT_EQ(lower.find("libgcc"), std::string::npos) << dll;
      EXPECT_EQ(lower.find("libstdc++"), std::string::npos) << dll;
      EXPECT_EQ(lower.find("libwinpthread"), std::string::npos) << dll;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(system) / dll))
          << dll << " is not in " << system;
    }
  }
}

}  // namespace
}  // namespace orvane::test_support
