#include "apps/tags_tool/kinds/binary_move.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "apps/tags_tool/file_access/bytes_file.h"
#include "apps/tags_tool/file_access/file_format.h"
#include "apps/tags_tool/kinds/kinds.h"
#include "id3v2/handle_stream.h"
#include "id3v2/picture_type.h"
#include "platform/unicode.h"
#include "tags/file_tail.h"
#include "tags/rewrite_refusal.h"

namespace orvane::tags_tool {

namespace {

constexpr uint32_t kKindBinary = 0x2;  // flags bits 1-2: 0 text, 1 binary, 2 locator

bool IsBinary(const tags::TagItem& item) { return (item.flags() & tags::kItemKindMask) == kKindBinary; }

// The picture an item's value holds: the value itself, or what follows the
// file name and its zero byte.
std::optional<id3v2::Picture> PictureIn(const uint8_t* value, size_t size) {
  size_t from = 0;
  std::string mime = id3v2::PictureMimeType(value, size);
  if (mime.empty()) {
    const uint8_t* zero = std::find(value, value + size, uint8_t{0});
    if (zero == value + size) return std::nullopt;
    from = static_cast<size_t>(zero - value) + 1;
    mime = id3v2::PictureMimeType(value + from, size - from);
    if (mime.empty()) return std::nullopt;
  }
  return id3v2::Picture{mime, "", std::vector<uint8_t>(value + from, value + size)};
}

}  // namespace

std::vector<BinaryItem> PlanBinaryItems(tags::FileTags& tags) {
  std::vector<BinaryItem> items;
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const tags::TagItem& item = *tags.ItemAt(i);
    if (!IsBinary(item)) continue;
    BinaryItem planned;
    planned.name = platform::WideTextToUtf8(item.name());
    std::optional<id3v2::Picture> picture =
        PictureIn(item.value(), static_cast<size_t>(std::max<int32_t>(item.valueSize(), 0)));
    if (!picture) {
      planned.keptBecause =
          "it is no JPEG or PNG picture, and no ID3v2 frame would keep it under its name";
    } else {
      const int type = id3v2::PictureTypeForApeItem(planned.name);
      id3v2::TypedPicture typed;
      typed.type = type >= 0 ? type : id3v2::kPictureOther;
      typed.picture = std::move(*picture);
      // A name that names no picture type is kept as the picture's description.
      if (type < 0) typed.picture.description = planned.name;
      typed.otherDescription = planned.name;
      planned.picture = std::move(typed);
    }
    items.push_back(std::move(planned));
  }
  return items;
}

bool HasBinaryItem(tags::FileTags& tags) {
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    if (IsBinary(*tags.ItemAt(i))) return true;
  }
  return false;
}

std::string MoveBinaryToId3v2(platform::HandleFile* file, const std::string& path,
                              std::vector<std::string>* warnings, std::vector<std::string>* notes) {
  std::vector<id3v2::TypedPicture> pictures;
  id3v2::Properties changes;
  {
    tags::FileTags tags(file, true);
    const std::vector<BinaryItem> plan = PlanBinaryItems(tags);
    for (const BinaryItem& item : plan) {
      if (item.picture) {
        pictures.push_back(*item.picture);
      } else {
        warnings->push_back("'" + path + "': the APE item '" + item.name + "' stays in the APE tag: " +
                            item.keptBecause);
      }
    }
    if (pictures.empty()) return {};
    if (const std::string why = tags::RewriteRefusal(tags); !why.empty()) {
      return "cannot move the pictures out of the APE tag of '" + path + "': " + why +
             "; nothing was changed";
    }
    // A new ID3v2 tag says all that the APE tag says, as set writes one.
    if (!Id3v2AtStart(file)) changes = StoreProperties(tags);
  }
  std::string problem;
  if (!id3v2::UpdateTag(file, changes, pictures, id3v2::Version::k23, &problem)) {
    return "the ID3v2 tag was not changed, nor the APE tag: " + problem;
  }
  // The ID3v2 tag may have grown and the file been written anew: the end
  // tags are read again from the file as it is now, rewritten in memory
  // without the pictures, and put in place of the old ones in one rewrite
  // of the file beside itself (see HandleStream), never cut off first and
  // then appended, which a stop between the two would leave without them.
  const std::string unread = "the pictures of '" + path +
                             "' are now in its ID3v2 tag too, but its APE tag could not be read again";
  const int32_t size = file->Size();
  if (size < 0) return unread;
  const tags::FileTail tail = tags::FindFileTail(file, size);
  if (tail.fault != tags::TailFault::kNone || tail.audioEnd < 0 || tail.audioEnd >= size) return unread;
  std::vector<uint8_t> old(static_cast<size_t>(size - tail.audioEnd));
  int32_t got = 0;
  file->Seek(tail.audioEnd, platform::kSeekBegin);
  if (file->Read(old.data(), static_cast<int32_t>(old.size()), &got) != 0 ||
      got != static_cast<int32_t>(old.size())) {
    return unread;
  }
  BytesFile endTags(std::move(old), true);
  tags::FileTags after(&endTags, true);
  const std::vector<BinaryItem> now = PlanBinaryItems(after);
  std::vector<std::string> moved;
  for (const id3v2::TypedPicture& picture : pictures) {
    const std::string& name = picture.otherDescription;
    const auto same = std::find_if(now.begin(), now.end(), [&](const BinaryItem& item) {
      return item.name == name && item.picture && item.picture->picture.data == picture.picture.data;
    });
    if (same == now.end()) continue;
    const std::u16string wide = platform::Utf8TextToWide(name);
    if (after.Drop(wide.c_str()) != 0) continue;
    moved.push_back("'" + path + "': moved '" + name + "' (" + picture.picture.mimeType + ", " +
                    std::to_string(picture.picture.data.size()) + " bytes) into the ID3v2 tag");
  }
  if (moved.empty()) return {};
  if (after.CommitKinds(true, after.hasId3v1()) != 0) {
    return "the pictures of '" + path +
           "' are now in its ID3v2 tag too, but its APE tag could not be rebuilt";
  }
  const std::vector<uint8_t>& rebuilt = endTags.bytes();
  id3v2::HandleStream stream(file);
  stream.insert(TagLib::ByteVector(reinterpret_cast<const char*>(rebuilt.data()),
                                   static_cast<unsigned int>(rebuilt.size())),
                static_cast<unsigned long>(tail.audioEnd),
                static_cast<unsigned long>(size - tail.audioEnd));
  if (stream.failed()) {
    return "the pictures of '" + path +
           "' are now in its ID3v2 tag too, but rewriting its APE tag without them failed (disk full?); "
           "it is as it was";
  }
  notes->insert(notes->end(), moved.begin(), moved.end());
  return {};
}

}  // namespace orvane::tags_tool
