// The ID3v2 tag through TagLib.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "id3v2/handle_stream.h"
#include "id3v2/id3v2_tag.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"

namespace orvane::id3v2 {
namespace {

TagLib::String FromUtf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

std::string ToUtf8(const TagLib::String& text) { return text.to8Bit(true); }

std::vector<uint8_t> Bytes(const TagLib::ByteVector& data) {
  return std::vector<uint8_t>(data.begin(), data.end());
}

Properties FromPropertyMap(const TagLib::PropertyMap& map) {
  Properties out;
  for (const auto& [key, values] : map) {
    std::vector<std::string>& list = out[ToUtf8(key)];
    for (const TagLib::String& value : values) list.push_back(ToUtf8(value));
    if (list.empty()) out.erase(ToUtf8(key));
  }
  return out;
}

// Properties whose frames exist only in 2.4 (TMOO, TDRL, TDTG, TSST, TPRO and
// the sort orders): TagLib leaves those frames out of a 2.3 tag, so there
// they go as TXXX under their own names.
bool OnlyIn24(const std::string& key) {
  static const char* const kKeys[] = {"MOOD",        "RELEASEDATE", "TAGGINGDATE",
                                      "DISCSUBTITLE", "PRODUCEDNOTICE", "ALBUMSORT",
                                      "TITLESORT",   "ARTISTSORT"};
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

// ID3v2.3 has no way to keep several values of a text frame apart; players
// read the joined form.
TagLib::StringList ToStringList(const std::vector<std::string>& values, Version version) {
  TagLib::StringList list;
  if (version == Version::k23 && values.size() > 1) {
    std::string joined;
    for (const std::string& value : values) joined += (joined.empty() ? "" : "/") + value;
    list.append(FromUtf8(joined));
  } else {
    for (const std::string& value : values) list.append(FromUtf8(value));
  }
  return list;
}

void SetValues(TagLib::ID3v2::Tag* tag, const Properties& properties, Version version) {
  TagLib::PropertyMap map;
  for (const auto& [key, values] : properties) {
    if (values.empty() || (version == Version::k23 && OnlyIn24(key))) continue;
    map.insert(FromUtf8(key), ToStringList(values, version));
  }
  // setProperties removes what its map does not name: the TXXX frames come
  // after it.
  tag->setProperties(map);
  if (version != Version::k23) return;
  for (const auto& [key, values] : properties) {
    if (values.empty() || !OnlyIn24(key)) continue;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF16);
    frame->setDescription(FromUtf8(key));
    frame->setText(ToStringList(values, version));
    tag->addFrame(frame);  // the tag owns it from here
  }
}

// 2.3 readers know Latin-1 and UTF-16; 2.4 readers UTF-8 as well.
void SetEncoding(TagLib::ID3v2::Tag* tag, Version version) {
  const TagLib::String::Type encoding =
      version == Version::k23 ? TagLib::String::UTF16 : TagLib::String::UTF8;
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
      text->setTextEncoding(encoding);
    } else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
      comment->setTextEncoding(encoding);
    } else if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      picture->setTextEncoding(encoding);
    }
  }
}

std::optional<Picture> FrontCoverOf(TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr) return std::nullopt;
  std::optional<Picture> first;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (apic == nullptr) continue;
    Picture picture{ToUtf8(apic->mimeType()), ToUtf8(apic->description()), Bytes(apic->picture())};
    if (apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) return picture;
    if (!first) first = std::move(picture);
  }
  return first;
}

std::optional<Picture> FrontCoverOf(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  std::optional<Picture> first;
  for (const TagLib::FLAC::Picture* p : pictures) {
    Picture picture{ToUtf8(p->mimeType()), ToUtf8(p->description()), Bytes(p->data())};
    if (p->type() == TagLib::FLAC::Picture::FrontCover) return picture;
    if (!first) first = std::move(picture);
  }
  return first;
}

std::optional<Picture> FrontCoverOf(TagLib::Ogg::XiphComment* comment) {
  if (comment == nullptr) return std::nullopt;
  return FrontCoverOf(comment->pictureList());
}

// The source's picture, wherever its format keeps it.
std::optional<Picture> SourceCover(TagLib::File* file) {
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    std::optional<Picture> cover = FrontCoverOf(flac->pictureList());
    if (!cover && flac->hasXiphComment()) cover = FrontCoverOf(flac->xiphComment());
    if (!cover && flac->hasID3v2Tag()) cover = FrontCoverOf(flac->ID3v2Tag());
    return cover;
  }
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) return FrontCoverOf(vorbis->tag());
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) return FrontCoverOf(opus->tag());
  if (auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) return FrontCoverOf(oggFlac->tag());
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    return aiff->hasID3v2Tag() ? FrontCoverOf(aiff->tag()) : std::nullopt;
  }
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    return wav->hasID3v2Tag() ? FrontCoverOf(wav->ID3v2Tag()) : std::nullopt;
  }
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    return mpeg->hasID3v2Tag() ? FrontCoverOf(mpeg->ID3v2Tag()) : std::nullopt;
  }
  return std::nullopt;
}

// TagLib's name for the file that the UTF-8 path names: the system's own
// (UTF-16 on Windows, so that any name Windows holds opens).
TagLib::FileName NativeName(const std::filesystem::path& path) { return path.c_str(); }

// An MP3 file opened through our stream, which outlives TagLib's file.
// A frame factory that leaves a 2.3 tag's TYER, TDAT and TIME as they are,
// where TagLib's own turns TYER into a 2.4 TDRC, folds TDAT and TIME into it
// and leaves them empty: for listing the frames, never for values or saving.
template <typename Method>
struct HeaderOf;
template <typename Class, typename Header>
struct HeaderOf<bool (Class::*)(Header*) const> {
  using Type = Header;
};

class StoredDateFrames final : public TagLib::ID3v2::FrameFactory {
  // TagLib names the header type only to its friends; the method it hands
  // the header to gives the type without the name.
  using Header = HeaderOf<decltype(&StoredDateFrames::updateFrame)>::Type;

 protected:
  bool updateFrame(Header* header) const override {
    const TagLib::ByteVector id = header->frameID();
    if (header->version() == 3 && (id == "TYER" || id == "TDAT" || id == "TIME")) return true;
    return TagLib::ID3v2::FrameFactory::updateFrame(header);
  }
};

struct OpenedMpeg {
  std::unique_ptr<HandleStream> stream;
  std::unique_ptr<TagLib::MPEG::File> file;
};

// Opens an MP3 file over stream without reading its audio properties,
// which the tag work does not need; its frames are made by factory.
std::optional<OpenedMpeg> OpenMpeg(std::unique_ptr<HandleStream> stream, const std::string& path,
                                   std::string* problem,
                                   TagLib::ID3v2::FrameFactory* factory =
                                       TagLib::ID3v2::FrameFactory::instance()) {
  OpenedMpeg opened;
  opened.stream = std::move(stream);
  if (opened.stream->isOpen()) {
    opened.file = std::make_unique<TagLib::MPEG::File>(opened.stream.get(), factory, false);
  }
  if (!opened.file || !opened.file->isValid()) {
    *problem = path + ": cannot be opened as an MP3 file";
    return std::nullopt;
  }
  return opened;
}

std::optional<OpenedMpeg> OpenMpeg(const std::string& path, std::string* problem,
                                   TagLib::ID3v2::FrameFactory* factory =
                                       TagLib::ID3v2::FrameFactory::instance()) {
  return OpenMpeg(std::make_unique<HandleStream>(path), path, problem, factory);
}

std::string NameOf(platform::HandleFile* file) {
  char16_t name[platform::kMaxNameUnits];
  name[0] = 0;
  file->Name(name);
  return platform::WideNameToUtf8(name);
}

std::optional<OpenedMpeg> OpenMpeg(platform::HandleFile* file, std::string* problem) {
  return OpenMpeg(std::make_unique<HandleStream>(file), NameOf(file), problem);
}

// What a tag that has to grow gets beyond its frames, so that the next
// edits fit where it stands and the audio behind it is not written again: a
// disk block of room, enough for a changed title, comment or the ReplayGain
// frames in UTF-16, and nothing beside the size of any real song.
constexpr unsigned int kGrowthPadding = 4096;

// The ID3v2 size field: 28 bits, seven to a byte, high byte first.
void SetTagSize(TagLib::ByteVector* tag, unsigned int bodyBytes) {
  for (int i = 0; i < 4; ++i) {
    (*tag)[9 - i] = static_cast<char>((bodyBytes >> (7 * i)) & 0x7F);
  }
}

bool TagStartsFile(HandleStream& stream) {
  stream.seek(0);
  const TagLib::ByteVector start = stream.readBlock(3);
  return start == TagLib::ByteVector("ID3", 3);
}

// Writes tag in front of the audio: in place when it fits in the old tag,
// padded with zeros to the old size; otherwise with kGrowthPadding more,
// the file written anew (HandleStream::insert). False when TagLib's own
// save is needed: a tag that is not at the start, or carries a footer.
bool SaveAtStart(OpenedMpeg& mpeg, TagLib::ID3v2::Tag* tag, Version version, bool* saved) {
  const bool had = mpeg.file->hasID3v2Tag();
  if (had && (tag->header()->footerPresent() || !TagStartsFile(*mpeg.stream))) return false;
  // The size the tag had in the file; render changes the header.
  const unsigned int original = had ? tag->header()->completeTagSize() : 0;
  TagLib::ByteVector data = tag->render(version == Version::k23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
  const unsigned int wanted = data.size() <= original ? original : data.size() + kGrowthPadding;
  if (data.size() < TagLib::ID3v2::Header::size()) return false;
  data.resize(wanted, '\0');
  SetTagSize(&data, wanted - TagLib::ID3v2::Header::size());
  mpeg.stream->insert(data, 0, original);
  *saved = !mpeg.stream->failed();
  return true;
}

// Saves only the ID3v2 tag: no other kind is stripped, created or rewritten.
bool SaveId3v2(OpenedMpeg& mpeg, Version version, const std::string& path,
               std::string* problem) {
  if (mpeg.file->readOnly()) {
    *problem = path + ": cannot be written (read-only)";
    return false;
  }
  TagLib::ID3v2::Tag* tag = mpeg.file->ID3v2Tag(true);
  bool saved = false;
  // An empty tag is removed, which TagLib's save does.
  if (tag->isEmpty() || !SaveAtStart(mpeg, tag, version, &saved)) {
    saved = mpeg.file->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                            version == Version::k23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                            TagLib::File::DoNotDuplicate) &&
            !mpeg.stream->failed();
  }
  if (!saved) *problem = path + ": the ID3v2 tag could not be saved";
  return saved;
}

}  // namespace

namespace {

// Opens the file once more with frames made by the factory given.
using Opener = std::function<std::optional<OpenedMpeg>(TagLib::ID3v2::FrameFactory*)>;

bool ReadTag(const Opener& open, TagRead* out) {
  std::optional<OpenedMpeg> mpeg = open(TagLib::ID3v2::FrameFactory::instance());
  if (!mpeg) return false;
  TagLib::MPEG::File* file = mpeg->file.get();
  if (!file->hasID3v2Tag()) return true;
  TagLib::ID3v2::Tag* tag = file->ID3v2Tag();
  out->present = true;
  out->version = static_cast<int>(tag->header()->majorVersion());
  out->values.properties = FromPropertyMap(tag->properties());
  out->values.frontCover = FrontCoverOf(tag);
  // The frames as the file holds them: a 2.3 tag read again without the
  // folding of its date frames into 2.4's TDRC.
  StoredDateFrames storedFactory;
  std::optional<OpenedMpeg> stored;
  if (out->version == 3) stored = open(&storedFactory);
  TagLib::ID3v2::Tag* listed = stored && stored->file->hasID3v2Tag() ? stored->file->ID3v2Tag() : tag;
  for (TagLib::ID3v2::Frame* frame : listed->frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    out->frames.push_back({std::string(id.data(), id.size()), ToUtf8(frame->toString())});
  }
  return true;
}

bool WriteTag(std::optional<OpenedMpeg> mpeg, const Values& values, Version version,
              const std::string& path, std::string* problem) {
  if (!mpeg) return false;
  TagLib::ID3v2::Tag* tag = mpeg->file->ID3v2Tag(true);
  // The pointers copied out: removing frames changes the tag's own list, and
  // a TagLib copy of it would share its deleting of the frames.
  const TagLib::ID3v2::FrameList& list = tag->frameList();
  const std::vector<TagLib::ID3v2::Frame*> old(list.begin(), list.end());
  for (TagLib::ID3v2::Frame* frame : old) tag->removeFrame(frame, true);
  SetValues(tag, values.properties, version);
  if (values.frontCover) {
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    apic->setMimeType(FromUtf8(values.frontCover->mimeType));
    apic->setDescription(FromUtf8(values.frontCover->description));
    const auto& data = values.frontCover->data;
    apic->setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(data.data()),
                                        static_cast<unsigned int>(data.size())));
    tag->addFrame(apic);  // the tag owns it from here
  }
  SetEncoding(tag, version);
  return SaveId3v2(*mpeg, version, path, problem);
}

// Adds the pictures that the tag lacks as APIC frames (see UpdateTag).
void AddPictures(TagLib::ID3v2::Tag* tag, const std::vector<TypedPicture>& pictures) {
  for (const TypedPicture& typed : pictures) {
    const auto& data = typed.picture.data;
    const TagLib::ByteVector bytes(reinterpret_cast<const char*>(data.data()),
                                   static_cast<unsigned int>(data.size()));
    bool there = false;
    bool descriptionTaken = false;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
      auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
      if (apic == nullptr) continue;
      there = there || (static_cast<int>(apic->type()) == typed.type && apic->picture() == bytes);
      descriptionTaken = descriptionTaken || ToUtf8(apic->description()) == typed.picture.description;
    }
    if (there) continue;
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
    apic->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(typed.type));
    apic->setMimeType(FromUtf8(typed.picture.mimeType));
    apic->setDescription(FromUtf8(descriptionTaken ? typed.otherDescription : typed.picture.description));
    apic->setPicture(bytes);
    tag->addFrame(apic);  // the tag owns it from here
  }
}

bool UpdateTag(std::optional<OpenedMpeg> mpeg, const Properties& changes,
               const std::vector<TypedPicture>& pictures, Version version,
               const std::string& path, std::string* problem) {
  if (!mpeg) return false;
  TagLib::MPEG::File* file = mpeg->file.get();
  if (file->hasID3v2Tag()) {
    version = file->ID3v2Tag()->header()->majorVersion() == 4 ? Version::k24 : Version::k23;
  }
  TagLib::ID3v2::Tag* tag = file->ID3v2Tag(true);
  Properties properties = FromPropertyMap(tag->properties());
  for (const auto& [key, values] : changes) {
    if (values.empty()) {
      properties.erase(key);
    } else {
      properties[key] = values;
    }
  }
  // setProperties leaves the frames that no property names where they are.
  SetValues(tag, properties, version);
  AddPictures(tag, pictures);
  SetEncoding(tag, version);
  return SaveId3v2(*mpeg, version, path, problem);
}

bool StripTag(std::optional<OpenedMpeg> mpeg, bool* removed, const std::string& path,
              std::string* problem) {
  if (!mpeg) return false;
  TagLib::MPEG::File* file = mpeg->file.get();
  if (!file->hasID3v2Tag()) return true;
  if (file->readOnly() || !file->strip(TagLib::MPEG::File::ID3v2, false) ||
      mpeg->stream->failed()) {
    *problem = path + ": the ID3v2 tag could not be removed";
    return false;
  }
  *removed = true;
  return true;
}

}  // namespace

bool ReadTag(const std::string& path, TagRead* out, std::string* problem) {
  *out = TagRead{};
  return ReadTag([&](TagLib::ID3v2::FrameFactory* factory) { return OpenMpeg(path, problem, factory); },
                 out);
}

bool ReadTag(platform::HandleFile* file, TagRead* out, std::string* problem) {
  *out = TagRead{};
  return ReadTag(
      [&](TagLib::ID3v2::FrameFactory* factory) {
        return OpenMpeg(std::make_unique<HandleStream>(file), NameOf(file), problem, factory);
      },
      out);
}

bool WriteTag(const std::string& path, const Values& values, Version version,
              std::string* problem) {
  return WriteTag(OpenMpeg(path, problem), values, version, path, problem);
}

bool WriteTag(platform::HandleFile* file, const Values& values, Version version,
              std::string* problem) {
  return WriteTag(OpenMpeg(file, problem), values, version, NameOf(file), problem);
}

bool UpdateTag(const std::string& path, const Properties& changes, Version version,
               std::string* problem) {
  return UpdateTag(OpenMpeg(path, problem), changes, {}, version, path, problem);
}

bool UpdateTag(platform::HandleFile* file, const Properties& changes, Version version,
               std::string* problem) {
  return UpdateTag(OpenMpeg(file, problem), changes, {}, version, NameOf(file), problem);
}

bool UpdateTag(platform::HandleFile* file, const Properties& changes,
               const std::vector<TypedPicture>& pictures, Version version, std::string* problem) {
  return UpdateTag(OpenMpeg(file, problem), changes, pictures, version, NameOf(file), problem);
}

bool StripTag(const std::string& path, bool* removed, std::string* problem) {
  *removed = false;
  return StripTag(OpenMpeg(path, problem), removed, path, problem);
}

bool StripTag(platform::HandleFile* file, bool* removed, std::string* problem) {
  *removed = false;
  return StripTag(OpenMpeg(file, problem), removed, NameOf(file), problem);
}

bool ReadSourceTags(const std::string& path, Values* out, std::string* problem) {
  *out = Values{};
  const std::filesystem::path native = platform::FromUtf8(path);
  TagLib::FileRef ref(NativeName(native), false);
  if (ref.isNull() || ref.file() == nullptr || !ref.file()->isValid()) {
    *problem = path + ": its tags cannot be read";
    return false;
  }
  out->properties = FromPropertyMap(ref.file()->properties());
  out->frontCover = SourceCover(ref.file());
  return true;
}

}  // namespace orvane::id3v2
