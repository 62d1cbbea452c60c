/*
 * Renames a run's planned outputs from tags under --name-format and refuses outputs that would
 * collide. NameFromTags first names each audio output from its source tags, with command-line
 * texts replacing them. A second pass moves non-MP3 copies, such as covers, beside the first named
 * output from the same album folder. A third groups targets by a case-folded, normalized key and
 * refuses every member of any group of two or more.
 */
#include "apps/encode/plan/named_outputs.h"

#include <filesystem>
#include <map>
#include <optional>

#include "apps/encode/plan/name_format.h"
#include "apps/encode/plan/outputs.h"
#include "id3v2/id3v2_tag.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

void Override(id3v2::Properties* properties, const char* name, const std::optional<std::string>& text) {
  // A given text replaces all values of that property with one.
  if (text) (*properties)[name] = {*text};
}

// The key two names share when one file system would take them as one.
std::string CollisionKey(const std::string& target) {
  // Lexical normalization plus ASCII lower case only; other letters keep their case.
  std::string key = platform::ToUtf8(platform::FromUtf8(target).lexically_normal());
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

void NameFromTags(const std::string& format, const std::string& outputFolder,
                  const TagTexts& texts, std::vector<TreeFile>* work) {
  const fs::path out = platform::FromUtf8(outputFolder);
  // emplace keeps the first entry, so later files of the same album do not move it.
  std::map<std::string, fs::path> albumFolders;  // source folder -> its first named folder
  for (TreeFile& file : *work) {
    // Non-MP3 copies are placed in the second pass, after their album's folder is known; copied
    // MP3s are named from tags like encoded files.
    if (file.action == TreeAction::kCopy && !HasMp3Extension(file.input)) continue;
    id3v2::Values values;
    std::string problem;
    if (!id3v2::ReadSourceTags(file.input, &values, &problem)) {
      file.refusal = problem + "; --name-format has no tags to name it by";
      continue;
    }
    Override(&values.properties, "TITLE", texts.title);
    Override(&values.properties, "ARTIST", texts.artist);
    Override(&values.properties, "ALBUM", texts.album);
    Override(&values.properties, "GENRE", texts.genre);
    Override(&values.properties, "DATE", texts.year);
    if (texts.track) {
      // Track 3 with total 12 gives "3/12", which FieldsFromTags splits back into number and
      // total.
      values.properties["TRACKNUMBER"] = {std::to_string(*texts.track) +
                                          (texts.trackTotal ? "/" + std::to_string(*texts.trackTotal) : "")};
    }
    const fs::path target =
        out / platform::FromUtf8(FormatName(format, FieldsFromTags(values.properties, file.input), ".mp3"));
    file.target = platform::ToUtf8(target);
    albumFolders.emplace(file.album, target.parent_path());
  }
  for (TreeFile& file : *work) {
    if (file.action != TreeAction::kCopy || HasMp3Extension(file.input)) continue;
    const auto found = albumFolders.find(file.album);
    if (found != albumFolders.end()) {
      // A copy whose album got no named output keeps the target planned for it.
      file.target = platform::ToUtf8(found->second / platform::FromUtf8(file.input).filename());
    }
  }
  std::map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < work->size(); ++i) {
    const TreeFile& file = (*work)[i];
    // Refused files and kSkipLossy files write nothing, so they cannot collide.
    if (file.refusal.empty() && file.action != TreeAction::kSkipLossy) {
      byName[CollisionKey(file.target)].push_back(i);
    }
  }
  for (const auto& [key, group] : byName) {
    if (group.size() < 2) continue;
    // Every member of a colliding group is refused, each naming the others.
    for (size_t i : group) {
      std::string others;
      for (size_t j : group) {
        if (j == i) continue;
        others += (others.empty() ? "" : ", ") + (*work)[j].input;
      }
      (*work)[i].refusal = "it and " + others + " would both be written to " + (*work)[i].target +
                           "; neither is (give --name-format more fields)";
    }
  }
}

}  // namespace orvane::encode
