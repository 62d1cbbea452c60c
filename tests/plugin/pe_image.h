// A reader of 32- and 64-bit PE images (DLLs, programs) from their bytes, for
// tests that check what a built module carries: its exports, its imports and,
// through DataDirectory and FileOffset, anything else such as resources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test_support {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;
// The machine of the code this program is built as.
inline constexpr uint16_t kMachineOfThisBuild = sizeof(void*) == 8 ? kMachineAmd64 : kMachineI386;
inline constexpr uint32_t kDirectoryExport = 0;
inline constexpr uint32_t kDirectoryImport = 1;
inline constexpr uint32_t kDirectoryResource = 2;

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawOffset = 0;
  uint32_t rawSize = 0;
};

class PeImage {
 public:
  // Nullopt when bytes is not a PE image whose headers lie inside it.
  static std::optional<PeImage> Parse(std::vector<uint8_t> bytes);
  static std::optional<PeImage> Load(const std::string& file);

  uint16_t machine() const { return machine_; }
  // True for the 64-bit optional header (PE32+), false for PE32.
  bool pe32Plus() const { return pe32Plus_; }
  const std::vector<PeSection>& sections() const { return sections_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The RVA and size of a data directory; {0, 0} when the image has none.
  std::pair<uint32_t, uint32_t> DataDirectory(uint32_t index) const;
  // Where the bytes at rva lie in the file, when they lie inside it with at
  // least length bytes after them.
  std::optional<size_t> FileOffset(uint32_t rva, size_t length = 1) const;
  // The NUL-terminated text at rva, or nullopt.
  std::optional<std::string> TextAt(uint32_t rva) const;

  // The names in the export table; nullopt when it does not hold together.
  std::optional<std::vector<std::string>> ExportNames() const;
  // The DLL names in the import table; nullopt when it does not hold together.
  std::optional<std::vector<std::string>> ImportedDlls() const;

 private:
  std::vector<uint8_t> bytes_;
  uint16_t machine_ = 0;
  bool pe32Plus_ = false;
  std::vector<std::pair<uint32_t, uint32_t>> directories_;
  std::vector<PeSection> sections_;
};

}  // namespace orvane::test_support
