// Run-time loading: a library beside the module that holds the code, the
// plain-name search, symbols, and the null cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/module.h"

namespace orvane::platform {
namespace {

using AnswerFunction = int (*)();

// The fixture library sits in bin/ beside this test program, which holds the
// loading code. The working folder is elsewhere, so only the folder of the
// own module can find it (on POSIX the plain-name search never looks in the
// program's folder).
TEST(Module, LoadsALibraryBesideTheOwnModule) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  ModuleHandle module = LoadModuleBesideSelf(ORVANE_MODULE_FIXTURE);
  std::filesystem::current_path(previous);
  ASSERT_NE(module, nullptr) << ORVANE_MODULE_FIXTURE;
  auto answer = reinterpret_cast<AnswerFunction>(ModuleSymbol(module, "OrvaneModuleFixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(ModuleSymbol(module, "NoSuchSymbol"), nullptr);
  UnloadModule(module);
}

TEST(Module, FallsBackToThePlainNameSearch) {
  ModuleHandle module = LoadModuleBesideSelf(ORVANE_SYSTEM_LIBRARY);
  ASSERT_NE(module, nullptr) << ORVANE_SYSTEM_LIBRARY;
  EXPECT_NE(ModuleSymbol(module, ORVANE_SYSTEM_SYMBOL), nullptr);
  UnloadModule(module);
}

TEST(Module, MissingLibrariesAndNullsGiveNull) {
  EXPECT_EQ(LoadModuleBesideSelf("orvane-no-such-library-7f3a"), nullptr);
  EXPECT_EQ(LoadModuleBesideSelf(""), nullptr);
  EXPECT_EQ(LoadModuleBesideSelf(nullptr), nullptr);
  EXPECT_EQ(ModuleSymbol(nullptr, "anything"), nullptr);
  UnloadModule(nullptr);  // ignored
}

TEST(Module, EncoderLibraryNameFitsThePlatform) {
  const std::string name = kEncoderLibraryName;
  const std::string suffix = ORVANE_SHARED_SUFFIX;
  ASSERT_GT(name.size(), suffix.size());
  EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
  EXPECT_NE(name.find("lame_enc"), std::string::npos);
}

}  // namespace
}  // namespace orvane::platform
