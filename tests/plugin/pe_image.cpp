/*
 * Parses PE headers out of a byte buffer it owns, keeping the machine, the header format, the data
 * directories and the section table. It then turns RVAs into file offsets so that export and
 * import names can be read. Parse checks each header against the buffer's size before it reads it,
 * and Load only reads a file whole and hands the bytes to Parse. FileOffset is the one place where
 * an RVA becomes an index into bytes_, and TextAt, ExportNames and ImportedDlls all go through it.
 * So every range they read has been checked against a section's raw data and against the buffer.
 */
#include "tests/plugin/pe_image.h"

#include <cstring>
#include <fstream>

#include "platform/little_endian.h"

namespace orvane::test_support {
namespace {

using platform::ReadLE16;
using platform::ReadLE32;

constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr size_t kCoffHeaderBytes = 20;
constexpr size_t kSectionHeaderBytes = 40;
constexpr size_t kImportDescriptorBytes = 20;
constexpr size_t kExportDirectoryBytes = 40;
// More would be no real image; the limit keeps a bad count from running long.
constexpr uint32_t kMaxEntries = 65536;

// Written with a subtraction so that pos + length cannot overflow. pos equal to the size with
// length 0 still fits, which allows an empty range at the very end.
bool Fits(const std::vector<uint8_t>& bytes, size_t pos, size_t length) {
  return pos <= bytes.size() && length <= bytes.size() - pos;
}

}  // namespace

std::optional<PeImage> PeImage::Parse(std::vector<uint8_t> bytes) {
  PeImage image;
  image.bytes_ = std::move(bytes);
  const std::vector<uint8_t>& b = image.bytes_;
  if (!Fits(b, 0, 0x40) || b[0] != 'M' || b[1] != 'Z') return std::nullopt;
  // Offset 0x3C of the DOS header holds the file offset of the PE signature. The 0x40 bytes
  // checked above cover it.
  const size_t pe = ReadLE32(&b[0x3C]);
  if (!Fits(b, pe, 4 + kCoffHeaderBytes) || std::memcmp(&b[pe], "PE\0\0", 4) != 0) {
    return std::nullopt;
  }
  const size_t coff = pe + 4;
  image.machine_ = ReadLE16(&b[coff]);
  const uint16_t sectionCount = ReadLE16(&b[coff + 2]);
  // The COFF header's size of the optional header. It must hold at least the 2-byte magic read
  // next.
  const uint16_t optionalBytes = ReadLE16(&b[coff + 16]);
  const size_t optional = coff + kCoffHeaderBytes;
  if (!Fits(b, optional, optionalBytes) || optionalBytes < 2) return std::nullopt;

  const uint16_t magic = ReadLE16(&b[optional]);
  size_t countAt = 0;
  // The data directory count sits at 92 in a PE32 optional header and at 108 in a PE32+ one,
  // because PE32+ widens its base and size fields to 8 bytes.
  if (magic == kMagicPe32) {
    countAt = 92;
  } else if (magic == kMagicPe32Plus) {
    countAt = 108;
  } else {
    return std::nullopt;
  }
  image.pe32Plus_ = magic == kMagicPe32Plus;
  if (optionalBytes < countAt + 4) return std::nullopt;
  const uint32_t directoryCount = ReadLE32(&b[optional + countAt]);
  const size_t directories = countAt + 4;
  // Each directory is 8 bytes (RVA, size) and all of them must fit inside the declared optional
  // header. With PE32's 224 bytes that leaves (224 - 96) / 8 = 16.
  if (directoryCount > (optionalBytes - directories) / 8) return std::nullopt;
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const size_t at = optional + directories + i * 8;
    image.directories_.emplace_back(ReadLE32(&b[at]), ReadLE32(&b[at + 4]));
  }

  // The section table starts after the optional header's declared size, not after the directories
  // that were read.
  const size_t table = optional + optionalBytes;
  if (!Fits(b, table, size_t{sectionCount} * kSectionHeaderBytes)) return std::nullopt;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint8_t* s = &b[table + i * kSectionHeaderBytes];
    PeSection section;
    // Section names are 8 bytes padded with NULs and carry no terminator when all 8 are used,
    // hence strnlen.
    section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
    section.virtualSize = ReadLE32(s + 8);
    section.virtualAddress = ReadLE32(s + 12);
    section.rawSize = ReadLE32(s + 16);
    section.rawOffset = ReadLE32(s + 20);
    image.sections_.push_back(section);
  }
  return image;
}

std::optional<PeImage> PeImage::Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // The stream was opened at its end (ios::ate), so tellg gives the file's size.
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  return Parse(std::move(bytes));
}

std::pair<uint32_t, uint32_t> PeImage::DataDirectory(uint32_t index) const {
  return index < directories_.size() ? directories_[index] : std::pair<uint32_t, uint32_t>{0, 0};
}

std::optional<size_t> PeImage::FileOffset(uint32_t rva, size_t length) const {
  for (const PeSection& s : sections_) {
    // The first section whose raw bytes hold all length bytes wins. For example, rva 0x1060 in a
    // section at 0x1000 with raw offset 0x200 gives into 0x60 and offset 0x260.
    if (rva < s.virtualAddress) continue;
    const uint32_t into = rva - s.virtualAddress;
    // Only bytes that the file holds: the rest of a section is zero-filled.
    if (into >= s.rawSize || length > s.rawSize - into) continue;
    const size_t offset = size_t{s.rawOffset} + into;
    if (!Fits(bytes_, offset, length)) return std::nullopt;
    return offset;
  }
  return std::nullopt;
}

std::optional<std::string> PeImage::TextAt(uint32_t rva) const {
  const std::optional<size_t> at = FileOffset(rva);
  if (!at) return std::nullopt;
  // The NUL is searched up to the end of the whole buffer, so a name may run past its section's
  // raw bytes.
  const void* nul = std::memchr(&bytes_[*at], 0, bytes_.size() - *at);
  if (nul == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(&bytes_[*at]),
                     static_cast<const uint8_t*>(nul) - &bytes_[*at]);
}

std::optional<std::vector<std::string>> PeImage::ExportNames() const {
  std::vector<std::string> names;
  const auto [rva, size] = DataDirectory(kDirectoryExport);
  // An image with no export directory yields an empty list, not a failure.
  if (rva == 0) return names;
  const std::optional<size_t> dir = FileOffset(rva, kExportDirectoryBytes);
  if (!dir) return std::nullopt;
  // In the export directory, the number of names is at +24 and the RVA of their array of 4-byte
  // name RVAs is at +32.
  const uint32_t count = ReadLE32(&bytes_[*dir + 24]);
  const uint32_t namesRva = ReadLE32(&bytes_[*dir + 32]);
  if (count > kMaxEntries) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    const std::optional<size_t> entry = FileOffset(namesRva + i * 4, 4);
    if (!entry) return std::nullopt;
    std::optional<std::string> name = TextAt(ReadLE32(&bytes_[*entry]));
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

std::optional<std::vector<std::string>> PeImage::ImportedDlls() const {
  std::vector<std::string> dlls;
  const auto [rva, size] = DataDirectory(kDirectoryImport);
  if (rva == 0) return dlls;
  // Walks the 20-byte import descriptors until one is all zeros, reading each DLL name's RVA at
  // +12. When no terminator appears within kMaxEntries, the table counts as broken.
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    const std::optional<size_t> entry =
        FileOffset(rva + i * static_cast<uint32_t>(kImportDescriptorBytes), kImportDescriptorBytes);
    if (!entry) return std::nullopt;
    static const uint8_t zero[kImportDescriptorBytes] = {};
    if (std::memcmp(&bytes_[*entry], zero, kImportDescriptorBytes) == 0) return dlls;
    std::optional<std::string> name = TextAt(ReadLE32(&bytes_[*entry + 12]));
    if (!name) return std::nullopt;
    dlls.push_back(std::move(*name));
  }
  return std::nullopt;
}

}  // namespace orvane::test_support
