// ReplayGain 2.0 items as players read them from an APEv2 tag: a gain that
// brings the audio to -18 LUFS, written "-6.48 dB" ("+5.00 dB" for a gain
// up), and the peak as a linear ratio, "0.988525".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/loudness.h"
#include "tags/file_tags.h"

namespace orvane::audio {

inline constexpr double kReferenceLoudness = -18.0;  // LUFS

inline constexpr char16_t kTrackGainItem[] = u"REPLAYGAIN_TRACK_GAIN";
inline constexpr char16_t kTrackPeakItem[] = u"REPLAYGAIN_TRACK_PEAK";
inline constexpr char16_t kAlbumGainItem[] = u"REPLAYGAIN_ALBUM_GAIN";
inline constexpr char16_t kAlbumPeakItem[] = u"REPLAYGAIN_ALBUM_PEAK";

// What goes into one pair of items.
struct GainFigures {
  double loudness = 0.0;  // LUFS
  double peak = 0.0;      // linear
};

// The gain for a loudness, in dB.
inline double GainFor(double loudness) { return kReferenceLoudness - loudness; }

// "+5.00 dB", "-6.48 dB": two decimals whatever the locale, a sign always,
// and "+0.00 dB" for a gain that rounds to zero from either side.
std::string GainText(double gain);
// "0.988525": six decimals whatever the locale.
std::string PeakText(double peak);

// The figures of a measurement that found a loudness; none otherwise.
std::optional<GainFigures> FiguresOf(const Measurement& measurement);

// The album's figures: the loudness of all the meters' audio as one
// programme (AlbumLoudness) and the highest peak of any of them; none when
// the album is too quiet to measure, or for no meters.
std::optional<GainFigures> AlbumFigures(const std::vector<LoudnessMeter*>& meters);

// "gain -6.48 dB, peak 0.988525", as the programs print figures.
std::string FiguresText(const GainFigures& figures);

// Puts the track items and the album items, each pair when given (names
// matched in any case, so an older gain is replaced whatever its spelling),
// then commits the whole tag once, with the ID3v1 block behind it when the
// file had one; every other item stays. "" on success, else why:
// tags::RewriteRefusal's reason when the tag cannot be written back whole,
// or the failure (the file is then as it was, or ends with its audio if even
// that failed).
std::string WriteGainItems(tags::FileTags& tags, const std::optional<GainFigures>& track,
                           const std::optional<GainFigures>& album);
}  // namespace orvane::audio
