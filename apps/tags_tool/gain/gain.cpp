/*
 * GainFiles makes two passes over the paths. The first pass opens each file through CheckWritable
 * to confirm it is MPEG audio whose tags may be rewritten, then measures it into a LoudnessMeter.
 * The second pass turns each meter into track figures and writes them with Write. Album figures
 * come from all the meters together, and only when no file failed the first pass. Write changes
 * the APE gain items first, then copies their resulting values into ID3v2 frames through the same
 * locked handle, and ends with FinishEdit.
 */
#include "apps/tags_tool/gain/gain.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/tags_tool/file_access/file.h"
#include "apps/tags_tool/file_access/file_format.h"
#include "apps/tags_tool/kinds/kinds.h"
#include "apps/tags_tool/program/exit_status.h"
#include "audio/mp3_measure.h"
#include "audio/replay_gain.h"
#include "id3v2/id3v2_tag.h"
#include "id3v2/property_names.h"
#include "platform/handle_file.h"
#include "platform/unicode.h"
#include "tags/file_tags.h"
#include "tags/rewrite_refusal.h"

namespace orvane::tags_tool {
namespace {

// Why the file's tags may not be rewritten, naming it; "" when they may.
std::string CheckWritable(const std::string& path) {
  // The file is opened for writing, so it takes the exclusive lock, but nothing is changed. The
  // handle closes on return, which releases the lock before the file is measured.
  platform::HandleFile file(platform::NameCalls::kFull);
  if (std::string why = OpenTagFile(&file, path, true); !why.empty()) return why;
  if (std::string why = NotMpegRefusal(FindFileFormat(file), path); !why.empty()) return why;
  // This FileTags object is only read, for RewriteRefusal. It is never committed.
  tags::FileTags tags(&file, true);
  if (const std::string why = tags::RewriteRefusal(tags); !why.empty()) {
    return "cannot change the tags of '" + path + "': " + why + "; nothing was changed";
  }
  return {};
}

// The gain items as the APE tag now holds them, copied into TXXX frames,
// where ID3-only players look; an item that is gone removes its frame.
id3v2::Properties GainFrames(tags::FileTags& tags) {
  const id3v2::Properties items = StoreProperties(tags);
  id3v2::Properties changes;
  for (const char16_t* name : {audio::kTrackGainItem, audio::kTrackPeakItem,
                               audio::kAlbumGainItem, audio::kAlbumPeakItem}) {
    const std::string property = id3v2::PropertyForApeItem(platform::WideTextToUtf8(name));
    const auto found = items.find(property);
    // All four names always get an entry, so the result holds exactly these four properties.
    changes[property] = found == items.end() ? std::vector<std::string>() : found->second;
  }
  return changes;
}

// One edit under one lock through one handle: the APE items, then the
// same values as ID3v2 frames.
std::string Write(const std::string& path, const std::optional<audio::GainFigures>& track,
                  const std::optional<audio::GainFigures>& album) {
  platform::HandleFile file(platform::NameCalls::kFull);
  if (std::string why = OpenTagFile(&file, path, true); !why.empty()) return why;
  id3v2::Properties frames;
  {
    tags::FileTags tags(&file, true);
    if (const std::string why = audio::WriteGainItems(tags, track, album); !why.empty()) {
      return "cannot write the gain of '" + path + "': " + why;
    }
    // The frames are read back after WriteGainItems, so they carry the values the APE tag holds
    // now, not the figures passed in.
    frames = GainFrames(tags);
  }
  std::string problem;
  if (!id3v2::UpdateTag(&file, frames, id3v2::Version::k23, &problem)) {
    // The APE items stay written and FinishEdit is skipped. Closing the handle ends the edit.
    return "the gain was written to the APE tag only: " + problem;
  }
  return FinishEdit(file, path);
}

}  // namespace

int GainFiles(const std::vector<std::string>& paths, bool album, std::string* out,
              std::string* err) {
  // Measured first, written after: the album's figures need every file, and
  // nothing is held open between the two passes.
  std::vector<std::unique_ptr<audio::LoudnessMeter>> meters(paths.size());
  // Each file adds to this count at most once, because the second pass skips every file that has
  // no meter.
  size_t failed = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string why = CheckWritable(paths[i]);
    if (why.empty()) {
      meters[i] = audio::MeasureMp3(paths[i], &why);
      // MeasureMp3 leaves its reason in why when it returns no meter.
      if (!meters[i]) why = "cannot measure '" + paths[i] + "': " + why;
    }
    if (!why.empty()) {
      *err += "orvane-tags: " + why + "\n";
      ++failed;
    }
  }
  std::optional<audio::GainFigures> albumFigures;
  // With any failed file no album figures exist, but the measured files still get their track
  // gain.
  if (album && failed != 0) {
    *err += "orvane-tags: album gain not written: " + std::to_string(failed) + " of " +
            std::to_string(paths.size()) + " files could not be measured\n";
  } else if (album) {
    std::vector<audio::LoudnessMeter*> all;
    for (const auto& meter : meters) all.push_back(meter.get());
    // Every meter is non-null here, because failed is 0.
    albumFigures = audio::AlbumFigures(all);
    if (!albumFigures) {
      *err += "orvane-tags: album gain not written: the album is too quiet to measure\n";
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!meters[i]) continue;
    const std::optional<audio::GainFigures> track = audio::FiguresOf(meters[i]->Measure());
    if (!track) {
      *out += paths[i] + ": too quiet or too short to measure; no track gain written\n";
      // A track too quiet to measure is still written when album figures exist, with album items
      // only, and it does not count as a failure.
      if (!albumFigures) continue;
    }
    const std::string why = Write(paths[i], track, albumFigures);
    if (!why.empty()) {
      *err += "orvane-tags: " + why + "\n";
      ++failed;
    } else if (track) {
      *out += paths[i] + ": " + audio::FiguresText(*track) + "\n";
    }
  }
  if (albumFigures) *out += "album: " + audio::FiguresText(*albumFigures) + "\n";
  // The exit status is kExitFailed when any file failed in either pass. A quiet track or a quiet
  // album does not count.
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace orvane::tags_tool
