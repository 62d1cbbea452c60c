#include "plugin/quality.h"

#include <cstdio>
#include <memory>
#include <type_traits>

#include "platform/little_endian.h"
#include "win32compat/registry.h"

namespace orvane::plugin {
namespace {

constexpr char kKeyPath[] = "Software\\Orvane";
constexpr char kValueName[] = "encoder_mp3";
constexpr uint32_t kPresetCbr = 12;
// The encoder's own numbers for Medium, Standard, Extreme, Insane.
constexpr uint32_t kPresetNumbers[kPresetRowCount] = {13, 6, 8, 10};

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

}  // namespace

int32_t QualityIndex = kDefaultQualityIndex;

const int32_t QualityValues[kFirstPresetRow] = {
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

const char* const PresetNames[kPresetRowCount] = {"Medium", "Standard", "Extreme", "Insane"};

void QualityRowLabel(int32_t row, char (&label)[kQualityLabelBytes]) {
  label[0] = 0;
  if (row >= 0 && row < kFirstVbrRow) {
    std::snprintf(label, sizeof label, "CBR %d kbps", static_cast<int>(QualityValues[row]));
  } else if (row >= kFirstVbrRow && row < kFirstPresetRow) {
    std::snprintf(label, sizeof label, "VBR Quality %d", static_cast<int>(QualityValues[row]));
  } else if (row >= kFirstPresetRow && row < kQualityRowCount) {
    std::snprintf(label, sizeof label, "Preset %s", PresetNames[row - kFirstPresetRow]);
  }
}

void LoadQualityIndex() {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
  const KeyHandle key(raw);
  uint8_t data[4] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key.get(), kValueName, nullptr, &type, data, &size) != ERROR_SUCCESS) return;
  // Anything but a 4-byte REG_DWORD would leave bytes of the buffer undefined.
  if (type != REG_DWORD || size != sizeof data) return;
  const int32_t stored = platform::ReadLE32Signed(data);
  // The rows are 0 to 27; any other number means the default.
  QualityIndex = stored < 0 || stored >= kQualityRowCount ? kDefaultQualityIndex : stored;
}

void SaveQualityIndex() {
  HKEY raw = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const KeyHandle key(raw);
  uint8_t data[4];
  platform::WriteLE32(data, static_cast<uint32_t>(QualityIndex));
  // Not examined: a choice that cannot be stored lives on in memory.
  RegSetValueExA(key.get(), kValueName, 0, REG_DWORD, data, sizeof data);
}

void ApplyQualityIndex(lame_enc::BE_CONFIG& config) {
  // A negative index has no row; it means the default, as when read from the store.
  const int32_t index = QualityIndex < 0 ? kDefaultQualityIndex : QualityIndex;
  if (index < kFirstVbrRow) {
    config.preset = kPresetCbr;
    config.bitrate = static_cast<uint32_t>(QualityValues[index]);
  } else if (index < kFirstPresetRow) {
    config.enableVbr = 1;
    config.vbrQuality = static_cast<uint32_t>(QualityValues[index]);
  } else if (index < kQualityRowCount) {
    config.preset = kPresetNumbers[index - kFirstPresetRow];
  }
}

}  // namespace orvane::plugin
