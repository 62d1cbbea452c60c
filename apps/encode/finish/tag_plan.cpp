#include "apps/encode/finish/tag_plan.h"

#include <algorithm>
#include <utility>

#include "id3v2/property_names.h"
#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tags/ape_footer.h"
#include "tags/file_tags.h"
#include "tags/rewrite_refusal.h"

namespace orvane::encode {
namespace {

constexpr char16_t kCoverItem[] = u"Cover Art (Front)";
constexpr uint32_t kBinaryItem = 1u << 1;  // the content-kind bits: binary

std::string Narrow(const std::u16string& name) { return std::string(name.begin(), name.end()); }

std::u16string Widen(const std::string& name) { return std::u16string(name.begin(), name.end()); }

// APE item names match in any case; they are printable ASCII.
bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Plans item, replacing a planned one of its name and any drop of it: the
// last value planned for a name is the one the file gets.
void Plan(PlannedItem item, TagPlan* plan) {
  auto& drops = plan->apeDrops;
  drops.erase(std::remove_if(drops.begin(), drops.end(),
                             [&](const std::u16string& name) { return SameName(name, item.name); }),
              drops.end());
  for (PlannedItem& planned : plan->apeItems) {
    if (SameName(planned.name, item.name)) {
      planned = std::move(item);
      return;
    }
  }
  plan->apeItems.push_back(std::move(item));
}

// The APE value of several values: NUL between them, as APEv2 keeps lists.
std::string ApeValue(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back('\0');
    out += values[i];
  }
  return out;
}

std::string CoverFileName(const std::string& mimeType) {
  return mimeType == "image/png" ? "cover.png" : "cover.jpg";
}

// The items the plug-in writes from the record: one per non-empty text, and
// the record's number, which it writes even when none was given.
std::vector<PlannedItem> PluginItems(const BatchSettings& settings) {
  std::vector<PlannedItem> items;
  if (!settings.tags) return items;
  const std::pair<const char16_t*, const std::optional<std::string>*> texts[] = {
      {u"Title", &settings.texts.title}, {u"Artist", &settings.texts.artist}, {u"Album", &settings.texts.album},
      {u"Genre", &settings.texts.genre}, {u"Year", &settings.texts.year},     {u"Comment", &settings.texts.comment},
  };
  for (const auto& [name, text] : texts) {
    if (*text && !(*text)->empty()) items.push_back({name, **text});
  }
  // Its own Track text is what it is; only its presence is known here.
  return items;
}

void AddGain(const GainItems& gain, std::vector<std::pair<std::u16string, std::string>>* out) {
  if (gain.track) {
    out->emplace_back(audio::kTrackGainItem, audio::GainText(audio::GainFor(gain.track->loudness)));
    out->emplace_back(audio::kTrackPeakItem, audio::PeakText(gain.track->peak));
  }
  if (gain.album) {
    out->emplace_back(audio::kAlbumGainItem, audio::GainText(audio::GainFor(gain.album->loudness)));
    out->emplace_back(audio::kAlbumPeakItem, audio::PeakText(gain.album->peak));
  }
}

// The carried values as APE items, after the ones planned already. The
// cover only when asked: binary data at the end of an MP3 is read as audio
// by decoders that know no APE tag.
void AddCarriedApeItems(const id3v2::Values& carried, bool cover, TagPlan* plan,
                        std::vector<std::string>* warnings) {
  for (const auto& [property, list] : carried.properties) {
    const std::string name = id3v2::ApeItemName(property);
    if (name.empty()) continue;
    Plan({Widen(name), ApeValue(list)}, plan);
  }
  if (cover && carried.frontCover) {
    warnings->push_back(
        "the cover is in the APEv2 tag at the end too (--ape-cover): players built on FFmpeg "
        "may take it for audio");
    std::string value = CoverFileName(carried.frontCover->mimeType);
    value.push_back('\0');
    value.append(carried.frontCover->data.begin(), carried.frontCover->data.end());
    if (value.size() > static_cast<size_t>(tags::kMaxItemAreaBytes)) {
      warnings->push_back("the cover is too large for the APEv2 tag");
    } else {
      Plan({kCoverItem, std::move(value), kBinaryItem}, plan);
    }
  }
}

// "" when the item is in tags with exactly value's bytes.
std::string CheckItem(tags::FileTags& tags, const PlannedItem& item) {
  if (tags.IndexOf(item.name.c_str()) < 0) {
    return "the finished file lacks the tag item " + Narrow(item.name) +
           " (was the tag cut short? disk full?)";
  }
  std::string value(item.value.size() + 8, '\0');
  auto size = static_cast<int32_t>(value.size());
  if (tags.ReadBinary(item.name.c_str(), value.data(), &size) != 0 ||
      std::string(value.data(), static_cast<size_t>(size)) != item.value) {
    return "the finished file's tag item " + Narrow(item.name) + " is not what was asked";
  }
  return {};
}

// The APE tag as it must end: what was read, planned items over it, drops out.
std::string CheckApeTag(tags::FileTags& tags, const TagPlan& plan) {
  for (const std::u16string& name : plan.apeDrops) {
    if (tags.IndexOf(name.c_str()) >= 0) {
      return "its " + Narrow(name) + " item could not be removed";
    }
  }
  for (const PlannedItem& item : plan.apeItems) {
    if (std::string why = CheckItem(tags, item); !why.empty()) return why;
  }
  return {};
}

bool ChangesApe(const TagPlan& plan) {
  return plan.ape && (!plan.apeItems.empty() || !plan.apeDrops.empty());
}

// Puts and drops the planned items, then commits once. "" or the reason.
std::string CommitApe(tags::FileTags& tags, const TagPlan& plan) {
  if (std::string why = tags::RewriteRefusal(tags); !why.empty()) return why;
  for (const std::u16string& name : plan.apeDrops) {
    if (tags.IndexOf(name.c_str()) >= 0 && tags.Drop(name.c_str()) != 0) {
      return "its " + Narrow(name) + " item could not be removed";
    }
  }
  for (const PlannedItem& item : plan.apeItems) {
    if (tags.PutBinary(item.name.c_str(), item.value.data(),
                       static_cast<int32_t>(item.value.size()), item.flags) != 0) {
      return "the tag item " + Narrow(item.name) +
             " does not fit (a read-only item of that name, or 256 items already)";
    }
  }
  if (tags.Commit(false) != 0) return "the tag could not be written (disk full?)";
  return {};
}

// A property's values as a reader compares them: version 2.3 keeps several
// values as one text joined by "/".
std::vector<std::string> AsStored(const std::vector<std::string>& values, id3v2::Version version) {
  if (version != id3v2::Version::k23 || values.size() < 2) return values;
  std::string joined = values.front();
  for (size_t i = 1; i < values.size(); ++i) joined += "/" + values[i];
  return {joined};
}

// "" when the tag read back holds every value and the cover of planned.
std::string CheckId3v2(const id3v2::TagRead& written, const id3v2::Values& planned,
                       id3v2::Version version) {
  if (!written.present) return "its ID3v2 tag is missing when read back";
  for (const auto& [property, values] : planned.properties) {
    const auto found = written.values.properties.find(property);
    if (found == written.values.properties.end() ||
        AsStored(found->second, version) != AsStored(values, version)) {
      return "its ID3v2 tag does not hold " + property + " as written";
    }
  }
  if (planned.frontCover && (!written.values.frontCover ||
                             written.values.frontCover->data != planned.frontCover->data)) {
    return "its ID3v2 tag does not hold the cover as written";
  }
  return {};
}

}  // namespace

std::string TrackItemText(const BatchSettings& settings) {
  if (!settings.texts.track) return {};
  std::string text = std::to_string(*settings.texts.track);
  if (settings.texts.trackTotal) text += "/" + std::to_string(*settings.texts.trackTotal);
  return text;
}

TagPlan PlanTags(const BatchSettings& settings, const GainItems& gain,
                 const id3v2::Values& carried, std::vector<std::string>* warnings) {
  const TagOutput& output = settings.tagOutput;
  TagPlan plan;
  plan.fromPlugin = PluginItems(settings);
  // The APE tag is the run's unless it asked for ID3v2 alone; without tags
  // at all the gain items still go there, where players look for them.
  plan.ape = !output.enabled || output.ape;
  if (settings.tags) {
    // The plug-in writes the record's number whether or not one was given,
    // and cannot write a total.
    const std::string track = TrackItemText(settings);
    if (track.empty()) {
      plan.apeDrops.push_back(u"Track");
    } else {
      Plan({u"Track", track}, &plan);
    }
  }
  std::vector<std::pair<std::u16string, std::string>> gainItems;
  AddGain(gain, &gainItems);
  if (plan.ape) {
    for (auto& [name, text] : gainItems) Plan({name, text}, &plan);
  }
  if (!output.enabled) return plan;
  if (output.ape && !carried.Empty()) {
    AddCarriedApeItems(carried, output.coverInApe, &plan, warnings);
  }
  if (carried.frontCover && !output.id3v2 && !output.coverInApe && !output.coverPath.empty()) {
    warnings->push_back(
        "the cover is not written: the APEv2 tag alone (--tags ape) holds text; --ape-cover "
        "puts it there");
  }
  if (output.id3v2) {
    id3v2::Values values = carried;
    for (auto& [name, text] : gainItems) {
      values.properties[id3v2::PropertyForApeItem(Narrow(name))] = {text};
    }
    if (!values.Empty()) {
      plan.id3v2 = std::move(values);
      plan.id3v2Version = output.version;
    }
  }
  return plan;
}

std::string ApplyTagPlan(const TagPlan& plan, const std::string& path, bool readBackId3v2) {
  if (plan.fromPlugin.empty() && !ChangesApe(plan) && !plan.id3v2) return {};
  const std::u16string wide = platform::Utf8NameToWide(path);
  // By its full name, as the ID3v2 write through this handle needs.
  platform::HandleFile file(platform::NameCalls::kFull);
  if (file.Open(wide.c_str()) != 0) return "the finished file cannot be opened to tag it";
  // From the scan to the last write no other editor's change may come
  // between. A file system that takes no locks is edited unlocked.
  if (file.Lock(platform::FileLockMode::kExclusive, platform::kEditorLockWaitMs) ==
      platform::FileLockResult::kBusy) {
    return "another program has been changing its tags for too long";
  }
  {
    tags::FileTags tags(&file, true);
    for (const PlannedItem& item : plan.fromPlugin) {
      if (std::string why = CheckItem(tags, item); !why.empty()) return why;
    }
    if (ChangesApe(plan)) {
      if (std::string why = CommitApe(tags, plan); !why.empty()) return why;
    }
  }
  if (ChangesApe(plan)) {
    // Read back from the file, not from the store that wrote it.
    tags::FileTags written(&file, true);
    if (std::string why = CheckApeTag(written, plan); !why.empty()) return why;
  }
  // Through the same handle under the same lock. A failure fails the file:
  // what the failed write left is never put in the target's place.
  if (plan.id3v2) {
    std::string problem;
    if (!id3v2::WriteTag(&file, *plan.id3v2, plan.id3v2Version, &problem)) {
      return "the ID3v2 tag could not be written (disk full?)";
    }
    if (readBackId3v2) {
      id3v2::TagRead written;
      if (!id3v2::ReadTag(&file, &written, &problem)) return "its ID3v2 tag cannot be read back";
      if (std::string why = CheckId3v2(written, *plan.id3v2, plan.id3v2Version); !why.empty()) {
        return why;
      }
    }
  }
  return {};
}

}  // namespace orvane::encode
