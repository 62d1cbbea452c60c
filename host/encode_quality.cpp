#include "host/encode_quality.h"

#include <cstdio>

#include "plugin/quality.h"

namespace orvane::host {

std::string QualityRowText(int32_t row) {
  char text[32] = {};
  if (row >= 0 && row < 14) {
    std::snprintf(text, sizeof text, "CBR %d kbps", static_cast<int>(plugin::QualityValues[row]));
  } else if (row >= 14 && row < 24) {
    std::snprintf(text, sizeof text, "VBR Quality %d",
                  static_cast<int>(plugin::QualityValues[row]));
  } else if (row >= 24 && row < plugin::kQualityRowCount) {
    std::snprintf(text, sizeof text, "Preset %s", plugin::PresetNames[row - 24]);
  }
  return text;
}

std::string QualityListing(int32_t current) {
  std::string listing;
  for (int32_t row = 0; row < plugin::kQualityRowCount; ++row) {
    char line[48];
    std::snprintf(line, sizeof line, "%c %2d  %s\n", row == current ? '*' : ' ',
                  static_cast<int>(row), QualityRowText(row).c_str());
    listing += line;
  }
  return listing;
}

int32_t StoredQualityRow() {
  // The process has made no choice of its own: what the store holds is in
  // force, else the plug-in's default.
  plugin::QualityIndex = plugin::kDefaultQualityIndex;
  plugin::LoadQualityIndex();
  return plugin::QualityIndex;
}

bool StoreQualityRow(int32_t row) {
  plugin::QualityIndex = row;
  plugin::SaveQualityIndex();
  // A failed write is silent in the store; a value that cannot stand for any
  // row shows whether the read-back found what was written.
  plugin::QualityIndex = -1;
  plugin::LoadQualityIndex();
  const bool stored = plugin::QualityIndex == row;
  return stored;
}

}  // namespace orvane::host
