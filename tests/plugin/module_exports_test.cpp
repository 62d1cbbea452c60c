// The built plug-in DLL as the player sees it: exactly the six exports under
// undecorated names, and only DLLs of the system imported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32_types.h"
#include "tests/plugin/pe_image.h"
#include "tests/plugin/run_support.h"

namespace orvane::test {
namespace {

std::optional<PeImage> PluginImage() {
  return PeImage::Load((ExecutableFolder() / ORVANE_PLUGIN_FILE).string());
}

TEST(PluginModuleTest, ExportsExactlyTheSixFunctionsUndecorated) {
  const std::optional<PeImage> image = PluginImage();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->machine(), kMachineI386);
  std::optional<std::vector<std::string>> names = image->ExportNames();
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"Close", "Configure", "Open", "OpenEx",
                                              "QueryEncoder", "Write"}));
}

TEST(PluginModuleTest, ImportsOnlySystemDlls) {
  const std::optional<PeImage> image = PluginImage();
  ASSERT_TRUE(image.has_value());
  const std::optional<std::vector<std::string>> dlls = image->ImportedDlls();
  ASSERT_TRUE(dlls.has_value());
  EXPECT_FALSE(dlls->empty());
  char system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
  for (const std::string& dll : *dlls) {
    std::string lower = dll;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The runtimes of the compiler must be inside the DLL, not beside it.
    EXPECT_EQ(lower.find("libgcc"), std::string::npos) << dll;
    EXPECT_EQ(lower.find("libstdc++"), std::string::npos) << dll;
    EXPECT_EQ(lower.find("libwinpthread"), std::string::npos) << dll;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(system) / dll))
        << dll << " is not in " << system;
  }
}

}  // namespace
}  // namespace orvane::test
