// Reading a PE image's resources, on top of PeImage: the resource directory
// (type, id, language), classic dialog templates and the version record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/plugin/pe_image.h"

namespace orvane::test_support {

inline constexpr uint32_t kResourceTypeDialog = 5;
inline constexpr uint32_t kResourceTypeVersion = 16;

struct PeResource {
  uint32_t language = 0;
  std::vector<uint8_t> data;
};

// Every language's copy of the resource with integer type and id; empty when
// there is none, nullopt when the resource directory does not hold together.
std::optional<std::vector<PeResource>> FindResources(const PeImage& image, uint32_t type, uint32_t id);

// A name-or-ordinal field of a template: an ordinal (0xFFFF, n) or a text.
struct NameOrOrdinal {
  std::optional<uint16_t> ordinal;
  std::u16string text;
};

struct DialogItem {
  uint32_t style = 0;
  uint32_t extendedStyle = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<uint8_t> creationData;
};

struct DialogResource {
  uint32_t style = 0;
  uint32_t extendedStyle = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::u16string title;
  std::optional<uint16_t> pointSize;  // with DS_SETFONT only
  std::u16string fontName;
  std::vector<DialogItem> items;
  size_t bytesUsed = 0;  // the template's bytes, without padding after it
};

// Parses a classic (not extended) dialog template; nullopt when it is an
// extended one or runs past its bytes.
std::optional<DialogResource> ParseDialog(const std::vector<uint8_t>& bytes);

struct VersionResource {
  uint32_t fileVersionMs = 0, fileVersionLs = 0;
  uint32_t productVersionMs = 0, productVersionLs = 0;
  uint32_t fileFlagsMask = 0, fileFlags = 0, fileOs = 0, fileType = 0;
  // "StringFileInfo" values by table ("040904B0") and name.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> strings;
};

// Parses a VS_VERSIONINFO record; nullopt when its key, signature or layout
// is wrong.
std::optional<VersionResource> ParseVersion(const std::vector<uint8_t>& bytes);

}  // namespace orvane::test_support
