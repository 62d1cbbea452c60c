// A fresh folder under the system's temporary folder for one test, removed
// with everything in it at the end. Shared by the tests of every folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace orvane::test_support {

class TempFolder {
 public:
  // Named prefix, a random and a clock part, then the running test's name:
  // build trees running the same tests at once never share a folder, even
  // where the random device repeats itself from one run to the next.
  explicit TempFolder(const std::string& prefix) {
    std::random_device random;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name = prefix + std::to_string(random()) + "-" + std::to_string(now);
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
      name += std::string("-") + test->name();
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    // A read-only file would stop the removal on Windows.
    for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code ignored;
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace orvane::test_support
