/*
 * Builds the tag values one finished file should carry. When asked, it takes the source's own tags
 * and front cover, and falls back to a picture found in the source's folder when the source has
 * none; an explicit cover file replaces either. The command line's texts and track number go over
 * everything. Any picture passes through FitCover for the size limits. Each reading or sizing
 * problem becomes a warning and drops only that part, never the file.
 */
#include "apps/encode/finish/carried_tags.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "apps/encode/finish/cover_image.h"
#include "apps/encode/finish/tag_plan.h"
#include "id3v2/picture_type.h"
#include "id3v2/property_names.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// Above this the cover is kept, as asked, but said: each file carries it.
constexpr size_t kLargeCoverBytes = 1024 * 1024;

// Folds only ASCII A–Z; UTF-8 multibyte sequences pass through unchanged, so "Folder.JPG" becomes
// "folder.jpg" while non-ASCII letters keep their case.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Reads at the size file_size reported and fails when fewer bytes arrive, e.g. a file shrunk
// between the two calls. A zero-byte file succeeds with empty data, which ReadCover then refuses.
bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
  return static_cast<uintmax_t>(in.gcount()) == size;
}

// Reads a cover file: the picture, or nothing with the reason in *why.
std::optional<id3v2::Picture> ReadCover(const fs::path& path, std::string* problem) {
  id3v2::Picture picture{"", "", {}};
  if (!ReadWhole(path, &picture.data) || picture.data.empty()) {
    *problem = "the cover cannot be read";
    return std::nullopt;
  }
  // The type comes from the bytes, not the extension, so a PNG named cover.jpg is typed as PNG; an
  // empty type means neither JPEG nor PNG.
  picture.mimeType = id3v2::PictureMimeType(picture.data.data(), picture.data.size());
  if (picture.mimeType.empty()) {
    *problem = "the cover is not a JPEG or PNG image (players show no other kind)";
    return std::nullopt;
  }
  return picture;
}

// The picture that folders of music carry beside their files, its name in
// any case (Windows writes Folder.jpg): the first of these, in this order,
// that is a JPEG or PNG image.
std::optional<id3v2::Picture> CoverBeside(const fs::path& input, std::vector<std::string>* warnings) {
  // The order is the preference: every JPEG name before any PNG, and within each, cover before
  // folder before front.
  static const char* const kNames[] = {"cover.jpg",  "cover.jpeg", "folder.jpg", "folder.jpeg",
                                       "front.jpg",  "front.jpeg", "cover.png",  "folder.png",
                                       "front.png"};
  constexpr size_t kNone = sizeof kNames / sizeof kNames[0];
  // One slot per name in kNames, each filled at most once.
  std::vector<fs::path> found(kNone);
  std::error_code error;
  const fs::path folder = input.parent_path().empty() ? fs::path(".") : input.parent_path();
  // The scan stops at the first error and keeps what it found so far. The same error is reused by
  // is_regular_file below, so a failed check there also ends the scan.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::u8string name = it->path().filename().u8string();
    const std::string lower = Lower(std::string(name.begin(), name.end()));
    for (size_t i = 0; i < kNone; ++i) {
      // Names differing only in case share a slot, e.g. "Cover.jpg" and "cover.jpg" on a
      // case-sensitive file system; the first in directory order wins.
      if (lower == kNames[i] && found[i].empty() && fs::is_regular_file(it->path(), error)) {
        found[i] = it->path();
      }
    }
  }
  // Candidates are tried in kNames order, not directory order. An unreadable or unsupported one
  // adds a warning and the next is tried.
  for (const fs::path& candidate : found) {
    if (candidate.empty()) continue;
    std::string why;
    if (std::optional<id3v2::Picture> picture = ReadCover(candidate, &why)) return picture;
    const std::u8string name = candidate.u8string();
    warnings->push_back(std::string(name.begin(), name.end()) + ": " + why + "; it is not embedded");
  }
  return std::nullopt;
}

void Override(id3v2::Properties* properties, const char* name,
              const std::optional<std::string>& value) {
  // Only a present, non-empty value replaces, and it replaces the whole carried list with that
  // single value. An empty text leaves the carried one in place.
  if (value && !value->empty()) (*properties)[name] = {*value};
}

}  // namespace

id3v2::Values ValuesForFile(const BatchSettings& settings, const std::string& input,
                            std::vector<std::string>* warnings) {
  const TagOutput& output = settings.tagOutput;
  id3v2::Values values;
  // With both tag kinds off no tag will be written, so neither the source nor the folder is read.
  if (!output.enabled || (!output.ape && !output.id3v2)) return values;
  const fs::path inputPath = platform::FromUtf8(input);
  if (output.fromSource) {
    std::string problem;
    id3v2::Values source;
    if (id3v2::ReadSourceTags(input, &source, &problem)) {
      values.properties = id3v2::CarriedFromSource(source.properties);
      values.frontCover = std::move(source.frontCover);
    } else {
      warnings->push_back(problem + "; its tags are not carried over");
    }
    // The folder is searched only when the source gave no picture, including when its tags could
    // not be read at all.
    if (!values.frontCover) values.frontCover = CoverBeside(inputPath, warnings);
  }
  // An explicit cover file replaces any picture found above.
  if (!output.coverPath.empty()) {
    std::string why;
    if (std::optional<id3v2::Picture> picture = ReadCover(platform::FromUtf8(output.coverPath), &why)) {
      values.frontCover = std::move(picture);
    } else {
      warnings->push_back(output.coverPath + ": " + why + "; none is written");
    }
  }
  // Sizing applies to whichever picture won. If it fails, the cover is dropped but the text tags
  // are kept.
  if (values.frontCover) {
    std::string why;
    if (!FitCover({output.coverMaxSide, output.coverMaxBytes}, &values.frontCover->data,
                  &values.frontCover->mimeType, &why)) {
      warnings->push_back(input + ": " + why + "; no cover is written");
      values.frontCover.reset();
    }
  }
  // This only warns; the cover stays. Integer division gives the figure: 3,145,728 bytes reads
  // "3072 KiB".
  if (values.frontCover && values.frontCover->data.size() > kLargeCoverBytes) {
    warnings->push_back(input + ": the cover takes " +
                        std::to_string(values.frontCover->data.size() / 1024) +
                        " KiB, which every file made from it carries (--cover-max-size scales it down)");
  }
  Override(&values.properties, "TITLE", settings.texts.title);
  Override(&values.properties, "ARTIST", settings.texts.artist);
  Override(&values.properties, "ALBUM", settings.texts.album);
  Override(&values.properties, "GENRE", settings.texts.genre);
  Override(&values.properties, "DATE", settings.texts.year);
  Override(&values.properties, "COMMENT", settings.texts.comment);
  // The Track number is written as its full text, "3" or "3/12", replacing any carried
  // TRACKNUMBER.
  if (settings.texts.track) values.properties["TRACKNUMBER"] = {TrackItemText(settings)};
  return values;
}

}  // namespace orvane::encode
