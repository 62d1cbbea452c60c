/*
 * Finds resources in a PE image by walking its three-level resource directory (type, id,
 * language), and parses two kinds of resource data: dialog templates and version records.
 * FindResources gets the resource section through PeImage's DataDirectory and FileOffset and reads
 * one directory level at a time with IdEntries. ParseDialog reads a non-extended template in order
 * through Reader, whose failures latch so that one ok() check at the end decides. ParseVersion
 * walks nested VersionNode records with ReadNode and Children, keeping the fixed version fields
 * and the StringFileInfo strings keyed by table and name. Any broken link or out-of-range read
 * makes the call return nullopt.
 */
#include "tests/plugin/pe_resources.h"

#include "platform/little_endian.h"

namespace orvane::test_support {
namespace {

using platform::ReadLE16;
using platform::ReadLE32;

// Set in an entry's offset when it points at a further directory level. Clear when it points at a
// 16-byte data entry.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kDsSetFont = 0x40;
// The fixed version block must start with this signature and be exactly 52 bytes long.
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kFixedInfoBytes = 52;
// Deeper than type, id, language is no resource tree of ours.
constexpr int kMaxEntries = 4096;

bool Fits(const std::vector<uint8_t>& bytes, size_t pos, size_t length) {
  return pos <= bytes.size() && length <= bytes.size() - pos;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t AlignDword(size_t pos) { return (pos + 3) & ~size_t{3}; }

// The entries of the directory at offset (from the resource section's start):
// (id, offset with its subdirectory bit). Named entries are skipped.
std::optional<std::vector<std::pair<uint32_t, uint32_t>>> IdEntries(const std::vector<uint8_t>& b,
                                                                   size_t base, size_t sectionSize,
                                                                   uint32_t offset) {
  // offset is counted from the resource section's start (base). It must not pass the directory's
  // declared size, and the 16-byte directory header must lie in the buffer.
  if (offset > sectionSize || !Fits(b, base + offset, 16)) return std::nullopt;
  const size_t dir = base + offset;
  // Named entries come before id entries in the table, so the loop starts at index named. For
  // example, named = 2 and ids = 3 reads entries 2 to 4.
  const uint32_t named = ReadLE16(&b[dir + 12]);
  const uint32_t ids = ReadLE16(&b[dir + 14]);
  // Both counts are 16-bit values, so their sum cannot overflow. The cap and Fits keep a bad count
  // from reading past the buffer.
  if (named + ids > kMaxEntries || !Fits(b, dir + 16, size_t{named + ids} * 8)) return std::nullopt;
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (uint32_t i = named; i < named + ids; ++i) {
    const size_t e = dir + 16 + i * 8;
    entries.emplace_back(ReadLE32(&b[e]), ReadLE32(&b[e + 4]));
  }
  return entries;
}

// Reads little-endian fields in order from pos_. The first read that does not fit sets ok_ false
// and moves pos_ to the end, so every later read also fails and returns 0 or empty.
class Reader {
 public:
  // Holds only a reference, so the bytes must outlive the Reader.
  explicit Reader(const std::vector<uint8_t>& bytes) : b_(bytes) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  void Align() { pos_ = AlignDword(pos_); }

  uint16_t Word() {
    if (!Fits(b_, pos_, 2)) return Fail();
    const uint16_t v = ReadLE16(&b_[pos_]);
    pos_ += 2;
    return v;
  }
  uint32_t Dword() {
    if (!Fits(b_, pos_, 4)) return Fail();
    const uint32_t v = ReadLE32(&b_[pos_]);
    pos_ += 4;
    return v;
  }
  int16_t Short() { return static_cast<int16_t>(Word()); }

  // Reads UTF-16 units up to a NUL and consumes the NUL. If the read fails midway, it returns what
  // was read so far and ok() reports the failure.
  std::u16string Text() {
    std::u16string text;
    for (;;) {
      const uint16_t unit = Word();
      if (!ok_ || unit == 0) return text;
      text.push_back(static_cast<char16_t>(unit));
    }
  }

  // A menu, class or title field is either 0xFFFF followed by an ordinal, or a NUL-terminated
  // string, where a lone 0x0000 gives empty text. The first unit is peeked without advancing so
  // that Text can consume it.
  NameOrOrdinal Field() {
    NameOrOrdinal field;
    if (!Fits(b_, pos_, 2)) {
      Fail();
      return field;
    }
    const uint16_t first = ReadLE16(&b_[pos_]);
    if (first == 0xFFFF) {
      pos_ += 2;
      field.ordinal = Word();
    } else {
      field.text = Text();  // 0x0000: empty
    }
    return field;
  }

  std::vector<uint8_t> Bytes(size_t count) {
    if (!Fits(b_, pos_, count)) {
      Fail();
      return {};
    }
    std::vector<uint8_t> out(b_.begin() + static_cast<std::ptrdiff_t>(pos_),
                             b_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
    pos_ += count;
    return out;
  }

 private:
  // Returns 0 so that Word and Dword can return its result directly.
  uint16_t Fail() {
    ok_ = false;
    pos_ = b_.size();
    return 0;
  }

  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One node of a version record: wLength, wValueLength, wType, key, value,
// children, each DWORD-aligned. end is where the node's bytes end.
struct VersionNode {
  std::u16string key;
  size_t valueAt = 0;
  uint16_t valueLength = 0;
  uint16_t type = 0;
  size_t childrenAt = 0;
  size_t end = 0;
};

// limit is the end of the enclosing node, or of the buffer for the root. For example, the key
// "VS_VERSION_INFO" is 15 units plus a NUL, which puts pos at 6 + 32 = 38, so valueAt = 40. A
// 52-byte value then gives childrenAt = 92.
std::optional<VersionNode> ReadNode(const std::vector<uint8_t>& b, size_t at, size_t limit) {
  if (at > limit || !Fits(b, at, 6) || limit > b.size()) return std::nullopt;
  VersionNode node;
  const uint16_t length = ReadLE16(&b[at]);
  node.valueLength = ReadLE16(&b[at + 2]);
  node.type = ReadLE16(&b[at + 4]);
  // A node must be at least its 6-byte header and must end within its parent.
  if (length < 6 || length > limit - at) return std::nullopt;
  node.end = at + length;
  size_t pos = at + 6;
  for (;;) {
    // The key's terminator must lie inside the node.
    if (pos + 2 > node.end) return std::nullopt;
    const uint16_t unit = ReadLE16(&b[pos]);
    pos += 2;
    if (unit == 0) break;
    node.key.push_back(static_cast<char16_t>(unit));
  }
  node.valueAt = AlignDword(pos);
  // Text values count their length in UTF-16 units, binary ones in bytes.
  const size_t valueBytes = node.type == 1 ? size_t{node.valueLength} * 2 : node.valueLength;
  // The value must end inside the node, so later reads of it, such as the 52 fixed bytes, stay in
  // range.
  if (node.valueAt > node.end || valueBytes > node.end - node.valueAt) return std::nullopt;
  node.childrenAt = AlignDword(node.valueAt + valueBytes);
  return node;
}

std::optional<std::vector<VersionNode>> Children(const std::vector<uint8_t>& b, const VersionNode& parent) {
  std::vector<VersionNode> children;
  // Each sibling starts at the next DWORD boundary after the previous one ends. One bad child, or
  // more than kMaxEntries children, fails the whole list.
  for (size_t at = parent.childrenAt; at < parent.end; at = AlignDword(at)) {
    std::optional<VersionNode> child = ReadNode(b, at, parent.end);
    if (!child) return std::nullopt;
    at = child->end;
    children.push_back(std::move(*child));
    if (children.size() > kMaxEntries) return std::nullopt;
  }
  return children;
}

}  // namespace

// Returns an empty list when the image has no resource directory. It returns one PeResource per
// language under the matching type and id, and nullopt as soon as any link on the way is broken.
std::optional<std::vector<PeResource>> FindResources(const PeImage& image, uint32_t type, uint32_t id) {
  std::vector<PeResource> found;
  const auto [rva, size] = image.DataDirectory(kDirectoryResource);
  if (rva == 0) return found;
  // The whole resource directory must map onto file bytes, so IdEntries can treat base plus a
  // section-relative offset as a file index.
  const std::optional<size_t> base = image.FileOffset(rva, size);
  if (!base) return std::nullopt;
  const std::vector<uint8_t>& b = image.bytes();

  const auto types = IdEntries(b, *base, size, 0);
  if (!types) return std::nullopt;
  for (const auto& [typeId, typeOffset] : *types) {
    if (typeId != type) continue;
    // A matching type whose entry points at data instead of a subdirectory makes the tree broken.
    if (!(typeOffset & kSubdirectoryBit)) return std::nullopt;
    const auto names = IdEntries(b, *base, size, typeOffset & ~kSubdirectoryBit);
    if (!names) return std::nullopt;
    for (const auto& [nameId, nameOffset] : *names) {
      if (nameId != id) continue;
      if (!(nameOffset & kSubdirectoryBit)) return std::nullopt;
      const auto languages = IdEntries(b, *base, size, nameOffset & ~kSubdirectoryBit);
      if (!languages) return std::nullopt;
      for (const auto& [language, dataOffset] : *languages) {
        // Language entries must point at a 16-byte data entry. Its first field is an RVA, not a
        // section-relative offset, so it goes through FileOffset.
        if ((dataOffset & kSubdirectoryBit) || dataOffset > size || !Fits(b, *base + dataOffset, 16)) {
          return std::nullopt;
        }
        const size_t entry = *base + dataOffset;
        const uint32_t dataRva = ReadLE32(&b[entry]);
        const uint32_t dataSize = ReadLE32(&b[entry + 4]);
        const std::optional<size_t> data = image.FileOffset(dataRva, dataSize);
        if (!data) return std::nullopt;
        found.push_back({language, std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(*data),
                                                        b.begin() + static_cast<std::ptrdiff_t>(*data + dataSize))});
      }
    }
  }
  return found;
}

std::optional<DialogResource> ParseDialog(const std::vector<uint8_t>& bytes) {
  Reader r(bytes);
  DialogResource d;
  d.style = r.Dword();
  // An extended template starts with version 1 and signature 0xFFFF.
  if (d.style == 0xFFFF0001u) return std::nullopt;
  d.extendedStyle = r.Dword();
  // The number of controls, read here but used only for the item loop below.
  const uint16_t count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.width = r.Short();
  d.height = r.Short();
  d.menu = r.Field();
  d.windowClass = r.Field();
  d.title = r.Text();
  // With DS_SETFONT (0x40) in the style, a point size and a font name follow the title.
  if (d.style & kDsSetFont) {
    d.pointSize = r.Word();
    d.fontName = r.Text();
  }
  // Each item starts on a DWORD boundary. The loop also stops early once the reader has failed.
  for (uint16_t i = 0; i < count && r.ok(); ++i) {
    r.Align();
    DialogItem item;
    item.style = r.Dword();
    item.extendedStyle = r.Dword();
    item.x = r.Short();
    item.y = r.Short();
    item.width = r.Short();
    item.height = r.Short();
    item.id = r.Word();
    item.windowClass = r.Field();
    item.title = r.Field();
    // The count of creation-data bytes that follow the item's title.
    const uint16_t extra = r.Word();
    item.creationData = r.Bytes(extra);
    d.items.push_back(std::move(item));
  }
  if (!r.ok()) return std::nullopt;
  // The offset just past the last item. Nothing is aligned after it.
  d.bytesUsed = r.pos();
  return d;
}

std::optional<VersionResource> ParseVersion(const std::vector<uint8_t>& bytes) {
  const std::optional<VersionNode> root = ReadNode(bytes, 0, bytes.size());
  // The root must be VS_VERSION_INFO with a 52-byte value. ReadNode has already checked that this
  // value lies inside the buffer.
  if (!root || root->key != u"VS_VERSION_INFO" || root->valueLength != kFixedInfoBytes) return std::nullopt;
  const uint8_t* fixed = &bytes[root->valueAt];
  if (ReadLE32(fixed) != kFixedInfoSignature) return std::nullopt;
  VersionResource v;
  // Offsets 0 and 4 hold the signature and the structure's version. The version and flag fields
  // start at 8.
  v.fileVersionMs = ReadLE32(fixed + 8);
  v.fileVersionLs = ReadLE32(fixed + 12);
  v.productVersionMs = ReadLE32(fixed + 16);
  v.productVersionLs = ReadLE32(fixed + 20);
  v.fileFlagsMask = ReadLE32(fixed + 24);
  v.fileFlags = ReadLE32(fixed + 28);
  v.fileOs = ReadLE32(fixed + 32);
  v.fileType = ReadLE32(fixed + 36);

  const auto blocks = Children(bytes, *root);
  if (!blocks) return std::nullopt;
  for (const VersionNode& block : *blocks) {
    // Only StringFileInfo blocks are read. Every other block is skipped.
    if (block.key != u"StringFileInfo") continue;
    const auto tables = Children(bytes, block);
    if (!tables) return std::nullopt;
    for (const VersionNode& table : *tables) {
      const auto strings = Children(bytes, table);
      if (!strings) return std::nullopt;
      for (const VersionNode& s : *strings) {
        std::u16string value;
        // A string's value is read from valueAt up to a NUL or the node's end, without using
        // valueLength.
        for (size_t at = s.valueAt; at + 2 <= s.end; at += 2) {
          const uint16_t unit = ReadLE16(&bytes[at]);
          if (unit == 0) break;
          value.push_back(static_cast<char16_t>(unit));
        }
        // A repeated key in the same table overwrites the earlier value.
        v.strings[table.key][s.key] = value;
      }
    }
  }
  return v;
}

}  // namespace orvane::test_support
