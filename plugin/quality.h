// The quality choice: one of 28 rows (14 constant bitrates, 10 VBR levels,
// 4 presets), stored per user as "encoder_mp3" under HKCU\Software\Orvane.
#pragma once

#include <cstdint>

#include "lame_enc/encoder_api.h"

namespace orvane::plugin {

inline constexpr int32_t kQualityRowCount = 28;
inline constexpr int32_t kDefaultQualityIndex = 25;  // Preset Standard
// Rows 0-13 are constant bitrates, 14-23 VBR levels, 24-27 presets.
inline constexpr int32_t kFirstVbrRow = 14;
inline constexpr int32_t kFirstPresetRow = 24;
inline constexpr int32_t kPresetRowCount = kQualityRowCount - kFirstPresetRow;
// Room for the longest row label, terminator included.
inline constexpr int32_t kQualityLabelBytes = 32;

// The choice in force, process-wide; 25 at load.
extern int32_t QualityIndex;
// Rows 0-13: bitrates in kbps; rows 14-23: VBR levels 9..0.
extern const int32_t QualityValues[kFirstPresetRow];
// Rows 24-27.
extern const char* const PresetNames[kPresetRowCount];

// The row's label as the dialog lists it ("CBR 128 kbps", "VBR Quality 2",
// "Preset Standard"), zero-terminated in label; "" outside 0..27.
void QualityRowLabel(int32_t row, char (&label)[kQualityLabelBytes]);

// Replaces QualityIndex with the stored value when one can be read.
void LoadQualityIndex();
// Stores QualityIndex; failures are silent.
void SaveQualityIndex();
// Sets the quality fields of an all-zero config from QualityIndex.
void ApplyQualityIndex(lame_enc::BE_CONFIG& config);

}  // namespace orvane::plugin
