/*
 * Builds the plug-in's TrackInfo from a batch's tag texts: each given text is passed as a pointer
 * into the settings' own string, and each one not given is passed as null.
 */
#include "apps/encode/plan/settings.h"

namespace orvane::encode {
namespace {

const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

TrackInfo MakeTrackInfo(const BatchSettings& settings) {
  TrackInfo track{};
  // Without --tn the track number is 0.
  track.trackNumber = settings.texts.track.value_or(0);
  track.title = TextOrNull(settings.texts.title);
  track.artist = TextOrNull(settings.texts.artist);
  track.album = TextOrNull(settings.texts.album);
  track.genre = TextOrNull(settings.texts.genre);
  track.year = TextOrNull(settings.texts.year);
  track.comment = TextOrNull(settings.texts.comment);
  return track;
}

}  // namespace orvane::encode
