// A temporary folder for one test, removed with everything in it at the end.
// Named at random, so that build trees running the same tests at once never
// share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace orvane::host::testing {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::random_device random;
    const std::string name = prefix + std::to_string(random()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace orvane::host::testing
