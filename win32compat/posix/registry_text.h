// The text of a .reg export, as the POSIX registry store keeps it: parsed,
// edited in place and rendered back. Lines that an edit does not touch come
// back byte for byte, so keys and values of other programs, comments and the
// file's line ends survive every rewrite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::win32compat {

inline constexpr char kRegistryTextHeader[] = "Windows Registry Editor Version 5.00";

struct RegistryValue {
  uint32_t type = 0;  // REG_SZ, REG_DWORD, ... as numbers
  std::vector<uint8_t> data;
};

class RegistryText {
 public:
  // The header and an empty line: a store without keys.
  RegistryText();
  // Nullopt when text is not a .reg export that we can keep intact (deletion
  // lines, unknown forms, values outside a section). Empty text is an empty
  // store.
  static std::optional<RegistryText> Parse(std::string_view text);

  // True when a section names keyPath or a key below it (case ignored).
  bool HasKey(std::string_view keyPath) const;
  // The value's last definition under keyPath, or null. An empty name is the
  // key's default value ("@").
  const RegistryValue* Find(std::string_view keyPath, std::string_view name) const;
  // Appends a section for keyPath unless one exists.
  void AddKey(std::string_view keyPath);
  // Replaces the value's last definition, or adds it at the end of the key's
  // last section (adding the section when there is none).
  void Set(std::string_view keyPath, std::string_view name, const RegistryValue& value);
  std::string Render() const;

 private:
  enum class Kind { kOther, kSection, kValue };
  struct Block {
    Kind kind = Kind::kOther;
    std::string raw;      // the physical lines, line ends included
    std::string keyPath;  // kSection: its key; kValue: the key of its section
    std::string name;     // kValue
    RegistryValue value;  // kValue
  };
  std::optional<size_t> LastSection(std::string_view keyPath) const;

  std::vector<Block> blocks_;
  std::string newline_ = "\n";
};

}  // namespace orvane::win32compat
