// What a finished file's tags must hold, planned in memory before the file
// is touched, then applied in one session under the editors' lock: one scan,
// one commit of the APE tag, its read-back, and one ID3v2 write, so that no
// other editor's change can come between and no value travels through one
// tag to reach another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/encode/plan/settings.h"
#include "audio/replay_gain.h"
#include "id3v2/id3v2_tag.h"

namespace orvane::encode {

// The gain items a file gets; none of either pair when not asked or not
// measured.
struct GainItems {
  std::optional<audio::GainFigures> track;
  std::optional<audio::GainFigures> album;
};

// One APEv2 item: its name (printable ASCII) and value bytes.
struct PlannedItem {
  std::u16string name;
  std::string value;
  uint32_t flags = 0;  // the content kind; 0 for UTF-8 text
};

struct TagPlan {
  // The items the plug-in wrote at Close, which must be in the file as it
  // was closed: a missing one means Close could not finish its tag.
  std::vector<PlannedItem> fromPlugin;
  // The APE tag at the end of the file, where there is one to write.
  bool ape = false;
  std::vector<std::u16string> apeDrops;  // items taken out of it
  std::vector<PlannedItem> apeItems;     // items put over what is there
  // The ID3v2 tag at the front; none: the file gets none.
  std::optional<id3v2::Values> id3v2;
  id3v2::Version id3v2Version = id3v2::Version::k23;
};

// The text of the Track item for the settings: "3", "3/12"; "" for none.
std::string TrackItemText(const BatchSettings& settings);

// The plan for one file: the plug-in's items (the command line's texts and
// its Track item), the Track item as asked (with its total, or none), the
// gain items, and the values carried from the source (carried; see
// ValuesForFile) in the kinds that settings.tagOutput names. What cannot go
// into a kind (a cover too large for an APE tag, a name no APE item can have)
// is left out of it with a line on warnings.
TagPlan PlanTags(const BatchSettings& settings, const GainItems& gain,
                 const id3v2::Values& carried, std::vector<std::string>* warnings);

// Applies plan to the file that path names (UTF-8; a bare name is in the
// current folder), holding the editors' exclusive lock from the scan to the
// last write: checks the plug-in's items, puts and drops the APE items and
// commits them once, reads the tag back and checks every planned item, then
// writes the ID3v2 tag through the same handle. "" when every tag is as
// planned; else the reason (the file is then not to be kept). With
// readBackId3v2 (--verify) the ID3v2 tag is read back as well, under the
// same lock, and every planned value and the cover must be there as written.
std::string ApplyTagPlan(const TagPlan& plan, const std::string& path, bool readBackId3v2 = false);

}  // namespace orvane::encode
