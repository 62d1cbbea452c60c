#include "apps/encode/plan/settings.h"

namespace orvane::encode {
namespace {

const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

TrackInfo MakeTrackInfo(const BatchSettings& settings) {
  TrackInfo track{};
  track.trackNumber = settings.track.value_or(0);
  track.title = TextOrNull(settings.title);
  track.artist = TextOrNull(settings.artist);
  track.album = TextOrNull(settings.album);
  track.genre = TextOrNull(settings.genre);
  track.year = TextOrNull(settings.year);
  track.comment = TextOrNull(settings.comment);
  return track;
}

}  // namespace orvane::encode
