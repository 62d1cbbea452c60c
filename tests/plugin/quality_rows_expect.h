// The quality list's 28 rows as the dialog must show them, in index order,
// written out here so that both dialogs are checked against one list that
// does not come from the product.
#pragma once

namespace orvane::test_support {

inline constexpr const char* kExpectedRows[28] = {
    "CBR 32 kbps",     "CBR 40 kbps",     "CBR 48 kbps",    "CBR 56 kbps",   "CBR 64 kbps",
    "CBR 80 kbps",     "CBR 96 kbps",     "CBR 112 kbps",   "CBR 128 kbps",  "CBR 160 kbps",
    "CBR 192 kbps",    "CBR 224 kbps",    "CBR 256 kbps",   "CBR 320 kbps",  "VBR Quality 9",
    "VBR Quality 8",   "VBR Quality 7",   "VBR Quality 6",  "VBR Quality 5", "VBR Quality 4",
    "VBR Quality 3",   "VBR Quality 2",   "VBR Quality 1",  "VBR Quality 0", "Preset Medium",
    "Preset Standard", "Preset Extreme",  "Preset Insane",
};

}  // namespace orvane::test_support
