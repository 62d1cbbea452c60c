// The quality choice: one of 28 rows (14 constant bitrates, 10 VBR levels,
// 4 presets), stored per user as "encoder_mp3" under HKCU\Software\Orvane.
#pragma once

#include <cstdint>

#include "lame_enc/encoder_api.h"

namespace orvane::plugin {

inline constexpr int32_t kQualityRowCount = 28;
inline constexpr int32_t kDefaultQualityIndex = 25;  // Preset Standard

// The choice in force, process-wide; 25 at load.
extern int32_t QualityIndex;
// Rows 0-13: bitrates in kbps; rows 14-23: VBR levels 9..0.
extern const int32_t QualityValues[24];
// Rows 24-27.
extern const char* const PresetNames[4];

// Replaces QualityIndex with the stored value when one can be read.
void LoadQualityIndex();
// Stores QualityIndex; failures are silent.
void SaveQualityIndex();
// Sets the quality fields of an all-zero config from QualityIndex.
void ApplyQualityIndex(lame_enc::BE_CONFIG& config);

}  // namespace orvane::plugin
