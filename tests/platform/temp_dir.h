// A test's temporary folder with the names the file tests ask for; and small
// helpers to make and inspect files there without the code under test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/temp_folder.h"

namespace orvane::test_support {

class TempDir {
 public:
  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path Path(const std::string& name) const { return root() / name; }
  std::u16string Wide(const std::string& name) const { return Path(name).u16string(); }

 private:
  test_support::TempFolder folder_{"orvane-platform-"};
};

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// n bytes 0, 1, 2, ... (mod 251), so that every offset is recognisable.
inline std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

}  // namespace orvane::test_support
