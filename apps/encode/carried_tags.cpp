/*
 * Gathers one file's tag values and writes them after encoding. ValuesForFile layers the input's
 * own tags, a cover beside the input or named by --cover, and the command line, each later source
 * replacing the earlier. AddCarriedTags then writes the APEv2 items through tags::FileTags, reads
 * that tag back for its REPLAYGAIN_ items, and writes the ID3v2 tag from the whole set. The APE
 * write must therefore come before the ID3v2 one.
 */
#include "apps/encode/carried_tags.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "apps/encode/finish.h"
#include "id3v2/property_names.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tags/ape_footer.h"
#include "tags/file_tags.h"
#include "tags/tag_item.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kCoverItem[] = u"Cover Art (Front)";
// Passed as PutBinary's last argument for the cover item; the text items are put with 0.
constexpr uint32_t kBinaryItem = 1u << 1;  // the content-kind bits: binary

// Folds only the ASCII letters; every other byte passes through unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ".png" in any case gives PNG; every other extension, ".jpeg" or none included, is taken as JPEG.
std::string MimeTypeFor(const fs::path& path) {
  return Lower(path.extension().string()) == ".png" ? "image/png" : "image/jpeg";
}

// Sizes the buffer from the file system and reads that many bytes, so a file that shrinks or
// cannot be read gives false. An empty file gives true with no bytes, which the callers reject
// themselves.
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
  // Tried in this order, JPEG names before PNG; the first that is a regular file with readable,
  // non-empty content wins.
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
  // An empty value leaves the source's value in place rather than clearing it. A given value
  // replaces the whole list with that single value.
  if (value && !value->empty()) (*properties)[name] = {*value};
}

// The APE value of several values: NUL between them, as APEv2 keeps lists.
std::string ApeValue(const std::vector<std::string>& values) {
  // {"Rock", "Pop"} gives "Rock\0Pop"; one value is written as it is, and an empty list gives "".
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back('\0');
    out += values[i];
  }
  return out;
}

std::string FileNameFor(const std::string& mimeType) {
  return mimeType == "image/png" ? "cover.png" : "cover.jpg";
}

// Items whose property has no APE name are skipped. The others replace or join the items already
// in the file, which are kept, and nothing reaches the file until Commit succeeds.
bool WriteApe(const std::string& output, const id3v2::Values& values, std::string* problem) {
  const std::u16string path = platform::Utf8NameToWide(output);
  tags::FileTags file(path.c_str(), true);
  for (const auto& [property, list] : values.properties) {
    const std::string name = id3v2::ApeItemName(property);
    if (name.empty()) continue;
    const std::u16string wide(name.begin(), name.end());  // printable ASCII
    const std::string value = ApeValue(list);
    if (file.PutBinary(wide.c_str(), value.data(), static_cast<int32_t>(value.size()), 0) != 0) {
      *problem = "the APEv2 item " + name + " could not be put";
      return false;
    }
  }
  if (values.frontCover) {
    // The binary cover item holds a file name chosen from the MIME type, a NUL, then the picture
    // bytes. The whole is checked against kMaxItemAreaBytes.
    std::string value = FileNameFor(values.frontCover->mimeType);
    value.push_back('\0');
    value.append(values.frontCover->data.begin(), values.frontCover->data.end());
    if (value.size() > static_cast<size_t>(tags::kMaxItemAreaBytes) ||
        file.PutBinary(kCoverItem, value.data(), static_cast<int32_t>(value.size()),
                       kBinaryItem) != 0) {
      *problem = "the cover is too large for the APEv2 tag";
      return false;
    }
  }
  if (file.Commit(false) != 0) {
    *problem = "the APEv2 tag could not be written";
    return false;
  }
  return true;
}

// The ReplayGain items that the loudness step put into the APE tag.
void AddGainItems(const std::string& output, id3v2::Properties* properties) {
  // Opens the tag again from the file, so the items seen include those WriteApe has just
  // committed.
  const std::u16string path = platform::Utf8NameToWide(output);
  tags::FileTags file(path.c_str(), true);
  for (int32_t i = 0; i < file.itemCount(); ++i) {
    const tags::TagItem* item = file.ItemAt(i);
    const std::u16string wide = item->name();
    const std::string name(wide.begin(), wide.end());  // names are ASCII
    const std::string property = id3v2::PropertyForApeItem(name);
    // rfind from position 0 is a prefix test: only properties beginning "REPLAYGAIN_" are copied,
    // each as a single value.
    if (property.rfind("REPLAYGAIN_", 0) != 0) continue;
    const auto* bytes = reinterpret_cast<const char*>(item->value());
    (*properties)[property] = {std::string(bytes, bytes + item->valueSize())};
  }
}

}  // namespace

id3v2::Values ValuesForFile(const BatchSettings& settings, const std::string& input,
                            std::vector<std::string>* warnings) {
  const TagOutput& output = settings.tagOutput;
  id3v2::Values values;
  const fs::path inputPath = platform::FromUtf8(input);
  // A source that cannot be read leaves only a warning; the picture beside the input is still
  // looked for below.
  if (output.fromSource) {
    std::string problem;
    id3v2::Values source;
    if (id3v2::ReadSourceTags(input, &source, &problem)) {
      values.properties = id3v2::CarriedFromSource(source.properties);
      values.frontCover = std::move(source.frontCover);
    } else {
      warnings->push_back(problem + "; its tags are not carried over");
    }
    // Runs whether or not reading the source succeeded, but only when the source gave no picture
    // of its own.
    if (!values.frontCover) values.frontCover = CoverBeside(inputPath);
  }
  if (!output.coverPath.empty()) {
    id3v2::Picture picture{MimeTypeFor(platform::FromUtf8(output.coverPath)), "", {}};
    // A --cover that cannot be read, or is empty, keeps whatever picture was found before and adds
    // a warning.
    if (ReadWhole(platform::FromUtf8(output.coverPath), &picture.data) && !picture.data.empty()) {
      values.frontCover = std::move(picture);
    } else {
      warnings->push_back(output.coverPath + ": the cover cannot be read; none is written");
    }
  }
  Override(&values.properties, "TITLE", settings.title);
  Override(&values.properties, "ARTIST", settings.artist);
  Override(&values.properties, "ALBUM", settings.album);
  Override(&values.properties, "GENRE", settings.genre);
  Override(&values.properties, "DATE", settings.year);
  Override(&values.properties, "COMMENT", settings.comment);
  // A track number from settings replaces the source's TRACKNUMBER whenever one is set.
  if (settings.track) values.properties["TRACKNUMBER"] = {TrackItemText(settings)};
  return values;
}

void AddCarriedTags(const BatchSettings& settings, const std::string& input,
                    const std::string& path, const std::string& displayName,
                    std::vector<std::string>* warnings) {
  const TagOutput& output = settings.tagOutput;
  // With neither kind chosen there is nothing to do, and the input is not read at all.
  if (!output.enabled || (!output.ape && !output.id3v2)) return;
  id3v2::Values values = ValuesForFile(settings, input, warnings);
  std::string problem;
  // What the plug-in wrote from the command line is in the tag already; the
  // source's other values join it.
  if (output.ape && !values.Empty() && !WriteApe(path, values, &problem)) {
    warnings->push_back(displayName + ": " + problem);
  }
  // Without ID3v2 the gain items need not be read, since they are in the APE tag already.
  if (!output.id3v2) return;
  // Read after the APE write, so the ID3v2 tag carries the ReplayGain values too, even when no
  // other value was found.
  AddGainItems(path, &values.properties);
  // When there is nothing at all to write, no ID3v2 tag is added.
  if (values.Empty()) return;
  if (!id3v2::WriteTag(path, values, output.version, &problem)) {
    warnings->push_back(displayName + ": " + problem);
  }
}

}  // namespace orvane::encode
