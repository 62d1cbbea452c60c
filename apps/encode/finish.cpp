#include "apps/encode/finish.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/encode/carried_tags.h"
#include "apps/encode/staging.h"
#include "apps/encode/standard_streams.h"
#include "apps/encode/track_item.h"
#include "platform/current_folder.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tags/file_tags.h"

namespace orvane::encode {
namespace {

struct ExpectedItem {
  const char16_t* name;
  std::string value;
};

// The items that the finished tag must hold, with their values.
std::vector<ExpectedItem> ExpectedItems(const BatchSettings& settings, const GainItems& gain) {
  std::vector<ExpectedItem> items;
  if (settings.tags) {
    const std::pair<const char16_t*, const std::optional<std::string>*> texts[] = {
        {u"Title", &settings.title}, {u"Artist", &settings.artist}, {u"Album", &settings.album},
        {u"Genre", &settings.genre}, {u"Year", &settings.year},     {u"Comment", &settings.comment},
    };
    for (const auto& [name, text] : texts) {
      // The plug-in puts no item for an empty text.
      if (*text && !(*text)->empty()) items.push_back({name, **text});
    }
    if (const std::string track = TrackItemText(settings); !track.empty()) {
      items.push_back({u"Track", track});
    }
  }
  if (gain.track) {
    items.push_back({audio::kTrackGainItem, audio::GainText(audio::GainFor(gain.track->loudness))});
    items.push_back({audio::kTrackPeakItem, audio::PeakText(gain.track->peak)});
  }
  if (gain.album) {
    items.push_back({audio::kAlbumGainItem, audio::GainText(audio::GainFor(gain.album->loudness))});
    items.push_back({audio::kAlbumPeakItem, audio::PeakText(gain.album->peak)});
  }
  return items;
}

std::string Narrow(const char16_t* name) {
  std::string text;
  for (; *name != 0; ++name) text += static_cast<char>(*name);
  return text;
}

// The Track item as the settings ask: the plug-in writes the record's
// number whether or not one was given, and cannot write a total.
std::string FixTrackItem(const BatchSettings& settings, const std::string& path) {
  if (!settings.tags) return {};
  const std::string wanted = TrackItemText(settings);
  if (wanted.empty()) {
    return DropTrackItem(path) ? std::string() : "its Track item could not be removed";
  }
  if (!settings.trackTotal) return {};
  const std::u16string wide = platform::Utf8NameToWide(path);
  tags::FileTags file(wide.c_str(), true);
  if (file.PutText(u"Track", wanted.c_str(), true) != 0) return "its Track item could not be set";
  return file.Commit(false) == 0 ? std::string() : "the tag could not be written (disk full?)";
}

// "" when the file ends with a tag that holds every expected item as asked.
std::string CheckTag(tags::FileTags& file, const std::vector<ExpectedItem>& expected) {
  for (const ExpectedItem& item : expected) {
    if (file.IndexOf(item.name) < 0) {
      return "the finished file lacks the tag item " + Narrow(item.name) +
             " (was the tag cut short? disk full?)";
    }
    // The value's bytes as stored: the plug-in stores the texts byte for byte.
    std::vector<char> value(item.value.size() + 8, '\0');
    auto size = static_cast<int32_t>(value.size());
    if (file.ReadBinary(item.name, value.data(), &size) != 0 ||
        std::string(value.data(), static_cast<size_t>(size)) != item.value) {
      return "the finished file's tag item " + Narrow(item.name) + " is not what was asked";
    }
  }
  return {};
}

// The tag steps in order; "" or the first reason to give up the file. They
// work in the file's folder on its bare name, so that the tag component,
// which takes names of a Windows path's length, reaches a file whose path is
// longer.
std::string CompleteTag(const BatchSettings& settings, const GainItems& gain,
                        const std::string& source, const std::string& utf8Path,
                        const std::string& target, std::vector<std::string>* warnings) {
  const std::filesystem::path full = platform::FromUtf8(utf8Path);
  platform::FolderChange inFolder(platform::ToUtf8(full.parent_path()));
  if (!inFolder.ok()) return "its folder cannot be entered: " + inFolder.error();
  const std::string path = platform::ToUtf8(full.filename());
  if (std::string why = FixTrackItem(settings, path); !why.empty()) return why;
  if (gain.track || gain.album) {
    if (std::string why = audio::WriteGainItems(path, gain.track, gain.album); !why.empty()) {
      return "the gain items were not written: " + why;
    }
  }
  const std::vector<ExpectedItem> expected = ExpectedItems(settings, gain);
  if (!expected.empty()) {
    const std::u16string wide = platform::Utf8NameToWide(path);
    tags::FileTags file(wide.c_str(), true);
    if (std::string why = CheckTag(file, expected); !why.empty()) return why;
  }
  // The check is of what the plug-in and the gain step wrote; the carried
  // tags only add to that (a failure is a warning), and come after the gain
  // items so that an ID3v2 tag carries them too.
  const size_t warningsBefore = warnings->size();
  AddCarriedTags(settings, source, path, target, warnings);
  if (settings.tagOutput.enabled && !settings.tagOutput.ape && (gain.track || gain.album) &&
      warnings->size() == warningsBefore) {
    // ID3v2 only: the gain items went through an APE tag to reach the ID3v2
    // tag, which now holds them; the APE tag was not asked for.
    const std::u16string wide = platform::Utf8NameToWide(path);
    tags::FileTags file(wide.c_str(), true);
    if (file.Strip(false) != 0) {
      warnings->push_back(target + ": the APE tag that held the gain items could not be removed");
    }
  }
  return {};
}

}  // namespace

std::string TrackItemText(const BatchSettings& settings) {
  if (!settings.track) return {};
  std::string text = std::to_string(*settings.track);
  if (settings.trackTotal) text += "/" + std::to_string(*settings.trackTotal);
  return text;
}

void DiscardFile(EncodeResult* result) {
  if (result->outputPath.empty()) return;
  std::error_code error;
  std::filesystem::remove(platform::FromUtf8(result->outputPath), error);
}

void FinishFile(const BatchSettings& settings, const GainItems& gain, const std::string& source,
                const std::string& target, EncodeResult* result) {
  if (!result->ok) return;
  // The source as seen from here: the tag steps run in the output's folder.
  std::error_code absoluteError;
  const std::filesystem::path sourcePath =
      std::filesystem::absolute(platform::FromUtf8(source), absoluteError);
  const std::string sourceName = absoluteError ? source : platform::ToUtf8(sourcePath);
  std::string why =
      CompleteTag(settings, gain, sourceName, result->outputPath, target, &result->warnings);
  if (IsStandardStream(target)) {
    // Only a whole file goes out; the copy is then all there is of it.
    if (why.empty()) why = CopyToStream(result->outputPath, stdout);
    std::error_code sizeError;
    const uintmax_t bytes = std::filesystem::file_size(platform::FromUtf8(result->outputPath), sizeError);
    DiscardFile(result);
    if (!why.empty()) {
      result->ok = false;
      result->error = "standard output: not written, " + why;
      return;
    }
    result->outputPath = kStandardOutputName;
    if (!sizeError) result->outputBytes = static_cast<uint64_t>(bytes);
    return;
  }
  if (why.empty()) why = ReplaceWithTemporary(result->outputPath, target);
  if (!why.empty()) {
    DiscardFile(result);
    result->ok = false;
    result->error = target + ": not written, " + why + "; any earlier file of that name is kept";
    return;
  }
  result->outputPath = target;
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(platform::FromUtf8(target), error);
  if (!error) result->outputBytes = static_cast<uint64_t>(bytes);
}

}  // namespace orvane::encode
