// The quality rows as orvane-encode names, lists and stores them: the
// plug-in's dialog texts, their `lame` equivalents, and the per-user store
// the plug-in reads at every run.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::encode {

// The row's text as the plug-in's dialog shows it ("CBR 128 kbps", "VBR
// Quality 2", "Preset Standard"); "" outside 0..27.
std::string QualityRowText(int32_t row);

// The `lame` options that encode as the row does ("-b 128", "-V 2",
// "--preset standard"); "" outside 0..27.
std::string LameEquivalent(int32_t row);

// The 28 rows, one a line: the row current marked "*", its number, its
// dialog text and its `lame` equivalent, with the row that encodes the same
// way named ("  21  VBR Quality 2      -V 2 (as row 25)").
std::string QualityListing(int32_t current);

// "row 25 (Preset Standard)"; withLame: "row 25 (Preset Standard, as lame
// -q 2 --preset standard)".
std::string QualityRowName(int32_t row, bool withLame = false);

// How an option that picks a row for one run is written.
enum class QualityOption { kVbr, kBitrate, kPreset, kRow };

// The row that option with value picks. "" and *row set, or a usage error
// that lists the values the option takes.
std::string RowForOption(QualityOption option, const std::string& value, int32_t* row);

// The row in force: the stored one when it can be read, else the default.
int32_t StoredQualityRow();

// Stores row (0..27) as the dialog's OK does. False when reading it back
// does not give row: the store could not be written.
bool StoreQualityRow(int32_t row);

}  // namespace orvane::encode
