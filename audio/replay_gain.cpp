/*
 * Turns loudness measurements into ReplayGain figures and text, and writes them as tag items.
 * Gains are rounded to hundredths of a dB and peaks to millionths, then printed by Fixed.
 * WriteGainItems scans the tags if needed, stops on a RewriteRefusal reason, puts the track pair
 * and then the album pair, and commits once.
 */
#include "audio/replay_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tags/file_tags.h"
#include "tags/rewrite_refusal.h"

namespace orvane::audio {
namespace {

// A whole number of units, written with decimals digits after the point.
// Done by hand: printf's "%f" would follow a locale's decimal comma, which
// no reader of these items expects.
std::string Fixed(long long units, int decimals, bool sign) {
  // scale is 10 to the power of decimals. For example, gain -6.4823 rounds to -648 units, giving
  // 648/100 = 6 and 648%100 = 48, so "-6.48". Five units give "+0.05", because the zero-padded
  // width keeps the leading 0.
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = units < 0;
  // Negating in unsigned arithmetic avoids overflow at LLONG_MIN.
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%0*llu", negative ? "-" : sign ? "+" : "",
                magnitude / static_cast<unsigned long long>(scale), decimals,
                magnitude % static_cast<unsigned long long>(scale));
  return text;
}

int32_t Put(tags::FileTags& tags, const char16_t* name, const std::string& text) {
  return tags.PutText(name, text.c_str(), true);
}

}  // namespace

// A gain that rounds to 0 units is not negative, so -0.003 prints "+0.00".
std::string GainText(double gain) { return Fixed(std::llround(gain * 100.0), 2, true) + " dB"; }

// For example, a peak of 0.988525 becomes 988525 units, printed as "0.988525".
std::string PeakText(double peak) { return Fixed(std::llround(peak * 1e6), 6, false); }

std::optional<GainFigures> FiguresOf(const Measurement& measurement) {
  if (!measurement.loudness) return std::nullopt;
  return GainFigures{*measurement.loudness, measurement.peak};
}

std::optional<GainFigures> AlbumFigures(const std::vector<LoudnessMeter*>& meters) {
  const std::optional<double> loudness = AlbumLoudness(meters);
  if (!loudness) return std::nullopt;
  GainFigures album{*loudness, 0.0};
  // No meter here has failed, since AlbumLoudness returned none otherwise, so each peak is a real
  // figure.
  for (LoudnessMeter* meter : meters) album.peak = std::max(album.peak, meter->Measure().peak);
  return album;
}

std::string FiguresText(const GainFigures& figures) {
  return "gain " + GainText(GainFor(figures.loudness)) + ", peak " + PeakText(figures.peak);
}

std::string WriteGainItems(tags::FileTags& tags, const std::optional<GainFigures>& track,
                           const std::optional<GainFigures>& album) {
  if (!tags.scanned()) tags.Scan();
  if (std::string why = tags::RewriteRefusal(tags); !why.empty()) return why;
  // With neither pair given, put stays true and the tag is committed with its items unchanged.
  bool put = true;
  if (track) {
    put = Put(tags, kTrackGainItem, GainText(GainFor(track->loudness))) == 0 &&
          Put(tags, kTrackPeakItem, PeakText(track->peak)) == 0;
  }
  // The album pair is only tried when the track pair went in.
  if (put && album) {
    put = Put(tags, kAlbumGainItem, GainText(GainFor(album->loudness))) == 0 &&
          Put(tags, kAlbumPeakItem, PeakText(album->peak)) == 0;
  }
  if (!put) return "the gain items do not fit (a read-only item of that name, or 256 items already)";
  // The file keeps the kinds it has: an ID3v1 block stays behind the APE tag.
  if (tags.CommitKinds(true, tags.hasId3v1()) != 0) return "the tag could not be written (disk full?)";
  return {};
}

}  // namespace orvane::audio
