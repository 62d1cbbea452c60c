// A whole file read into memory, for the tests that check a program's or the
// plug-in's output byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orvane::test_support {

// The file's bytes; empty when it cannot be opened.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace orvane::test_support
