#include "apps/encode/command_line/quality.h"

#include <charconv>
#include <cstdio>

#include "plugin/quality.h"

namespace orvane::encode {
namespace {

using plugin::kFirstPresetRow;
using plugin::kFirstVbrRow;
using plugin::kPresetRowCount;

constexpr const char* kPresetOptionNames[kPresetRowCount] = {"medium", "standard", "extreme", "insane"};

// LAME's presets are its VBR levels and 320 kbps: Medium -V 4, Standard
// -V 2, Extreme -V 0, Insane -b 320. The row of the same stream, or -1.
int32_t SameAs(int32_t row) {
  switch (row) {
    case 13: return 27;
    case 19: return 24;
    case 21: return 25;
    case 23: return 26;
    case 24: return 19;
    case 25: return 21;
    case 26: return 23;
    case 27: return 13;
    default: return -1;
  }
}

bool ParseInt(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string QualityRowText(int32_t row) {
  char label[plugin::kQualityLabelBytes];
  plugin::QualityRowLabel(row, label);
  return label;
}

std::string LameEquivalent(int32_t row) {
  // The plug-in asks the encoder for quality 2 in every row.
  if (row >= 0 && row < kFirstVbrRow) {
    return "-q 2 -b " + std::to_string(plugin::QualityValues[row]);
  }
  if (row >= kFirstVbrRow && row < kFirstPresetRow) {
    return "-q 2 -V " + std::to_string(plugin::QualityValues[row]);
  }
  if (row >= kFirstPresetRow && row < plugin::kQualityRowCount) {
    return std::string("-q 2 --preset ") + kPresetOptionNames[row - kFirstPresetRow];
  }
  return {};
}

std::string QualityListing(int32_t current) {
  std::string listing;
  for (int32_t row = 0; row < plugin::kQualityRowCount; ++row) {
    std::string lame = LameEquivalent(row);
    if (const int32_t same = SameAs(row); same >= 0) {
      lame += " (as row " + std::to_string(same) + ")";
    }
    char line[96];
    std::snprintf(line, sizeof line, "%c %2d  %-16s %s\n", row == current ? '*' : ' ',
                  static_cast<int>(row), QualityRowText(row).c_str(), lame.c_str());
    listing += line;
  }
  return listing;
}

std::string QualityRowName(int32_t row, bool withLame) {
  const std::string lame = withLame ? ", as lame " + LameEquivalent(row) : std::string();
  return "row " + std::to_string(row) + " (" + QualityRowText(row) + lame + ")";
}

std::string RowForOption(QualityOption option, const std::string& value, int32_t* row) {
  int32_t number = 0;
  const bool isNumber = ParseInt(value, &number);
  switch (option) {
    case QualityOption::kVbr:
      if (isNumber && number >= 0 && number <= 9) {
        *row = kFirstPresetRow - 1 - number;  // row 14 is -V 9, row 23 -V 0
        return {};
      }
      return "-V takes a VBR level from 0 (best) to 9, not \"" + value + "\"";
    case QualityOption::kBitrate: {
      std::string choices;
      for (int32_t r = 0; r < kFirstVbrRow; ++r) {
        if (isNumber && number == plugin::QualityValues[r]) {
          *row = r;
          return {};
        }
        choices += (r == 0 ? "" : ", ") + std::to_string(plugin::QualityValues[r]);
      }
      return "-b takes one of the constant bitrates " + choices + " (kbps), not \"" + value + "\"";
    }
    case QualityOption::kPreset:
      for (int32_t i = 0; i < kPresetRowCount; ++i) {
        if (value == kPresetOptionNames[i]) {
          *row = kFirstPresetRow + i;
          return {};
        }
      }
      return "--preset takes medium, standard, extreme or insane, not \"" + value + "\"";
    case QualityOption::kRow:
      if (isNumber && number >= 0 && number < plugin::kQualityRowCount) {
        *row = number;
        return {};
      }
      return "--quality takes a row from 0 to " + std::to_string(plugin::kQualityRowCount - 1) +
             " (see --list-qualities), not \"" + value + "\"";
  }
  return "unknown quality option";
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

}  // namespace orvane::encode
