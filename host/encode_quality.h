// The quality rows as orvane-encode lists and stores them, through the same
// per-user store the plug-in reads at every run.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::host {

// The row's text as the plug-in's dialog shows it ("CBR 128 kbps", "VBR
// Quality 2", "Preset Standard"); "" outside 0..27.
std::string QualityRowText(int32_t row);

// The 28 rows, one a line ("  8  CBR 128 kbps"), the row current marked "*".
std::string QualityListing(int32_t current);

// The row in force: the stored one when it can be read, else the default.
int32_t StoredQualityRow();

// Stores row (0..27) as the dialog's OK does. False when reading it back
// does not give row: the store could not be written.
bool StoreQualityRow(int32_t row);

}  // namespace orvane::host
