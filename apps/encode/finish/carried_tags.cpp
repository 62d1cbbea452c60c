#include "apps/encode/finish/carried_tags.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "apps/encode/finish/tag_plan.h"
#include "id3v2/property_names.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string MimeTypeFor(const fs::path& path) {
  return Lower(path.extension().string()) == ".png" ? "image/png" : "image/jpeg";
}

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

// The picture that folders of music carry beside their files.
std::optional<id3v2::Picture> CoverBeside(const fs::path& input) {
  static const char* const kNames[] = {"cover.jpg", "folder.jpg", "front.jpg",
                                       "cover.png", "folder.png", "front.png"};
  const fs::path folder = input.parent_path();
  std::error_code error;
  for (const char* name : kNames) {
    const fs::path candidate = folder / name;
    if (!fs::is_regular_file(candidate, error)) continue;
    id3v2::Picture picture{MimeTypeFor(candidate), "", {}};
    if (ReadWhole(candidate, &picture.data) && !picture.data.empty()) return picture;
  }
  return std::nullopt;
}

void Override(id3v2::Properties* properties, const char* name,
              const std::optional<std::string>& value) {
  if (value && !value->empty()) (*properties)[name] = {*value};
}

}  // namespace

id3v2::Values ValuesForFile(const BatchSettings& settings, const std::string& input,
                            std::vector<std::string>* warnings) {
  const TagOutput& output = settings.tagOutput;
  id3v2::Values values;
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
    if (!values.frontCover) values.frontCover = CoverBeside(inputPath);
  }
  if (!output.coverPath.empty()) {
    id3v2::Picture picture{MimeTypeFor(platform::FromUtf8(output.coverPath)), "", {}};
    if (ReadWhole(platform::FromUtf8(output.coverPath), &picture.data) && !picture.data.empty()) {
      values.frontCover = std::move(picture);
    } else {
      warnings->push_back(output.coverPath + ": the cover cannot be read; none is written");
    }
  }
  Override(&values.properties, "TITLE", settings.texts.title);
  Override(&values.properties, "ARTIST", settings.texts.artist);
  Override(&values.properties, "ALBUM", settings.texts.album);
  Override(&values.properties, "GENRE", settings.texts.genre);
  Override(&values.properties, "DATE", settings.texts.year);
  Override(&values.properties, "COMMENT", settings.texts.comment);
  if (settings.texts.track) values.properties["TRACKNUMBER"] = {TrackItemText(settings)};
  return values;
}

}  // namespace orvane::encode
