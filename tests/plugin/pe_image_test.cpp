// The PE reader over a small image assembled here, in both formats (PE32 for
// 32-bit Windows, PE32+ for 64-bit): one section holding an export table with
// two names and an import table with one DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "tests/plugin/pe_image.h"

namespace orvane::test_support {
namespace {

using platform::WriteLE16;
using platform::WriteLE32;

// The PE signature is placed right after the 64-byte DOS header, so the optional header starts at
// 0x40 + 4 + 20 = 0x58.
constexpr size_t kPe = 0x40;
constexpr size_t kOptional = kPe + 4 + 20;
// The one section maps RVAs 0x1000 to 0x11FF onto file bytes 0x200 to 0x3FF. PutText and AtRva use
// this mapping to turn an RVA into an index: 0x200 + rva - 0x1000.
constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kSectionFile = 0x200;

// Copies the text together with its NUL, so TextAt finds the end.
void PutText(std::vector<uint8_t>& b, uint32_t rva, const char* text) {
  std::memcpy(&b[kSectionFile + rva - kSectionRva], text, std::strlen(text) + 1);
}

uint8_t* AtRva(std::vector<uint8_t>& b, uint32_t rva) { return &b[kSectionFile + rva - kSectionRva]; }

// The two optional headers differ in their magic and in where the count of
// data directories sits: PE32+ has 8-byte fields (image base, stack and heap
// sizes) and no base of data.
struct Format {
  const char* name;
  uint16_t magic;
  uint16_t machine;
  size_t directoryCountAt;  // in the optional header
  bool pe32Plus;
};
constexpr Format kFormats[] = {
    {"PE32", 0x10B, kMachineI386, 92, false},
    {"PE32+", 0x20B, kMachineAmd64, 108, true},
};

// The directory count, then 16 directories of 8 bytes: 92 + 4 + 128 = 224 for PE32 and 108 + 4 +
// 128 = 240 for PE32+.
constexpr uint16_t OptionalBytes(const Format& f) {
  return static_cast<uint16_t>(f.directoryCountAt + 4 + 16 * 8);
}
// 0x58 + 224 = 0x138 for PE32 and 0x58 + 240 = 0x148 for PE32+. Both lie well inside the 0x200
// bytes before the section's data.
constexpr size_t SectionTable(const Format& f) { return kOptional + OptionalBytes(f); }

std::vector<uint8_t> SmallImage(const Format& f) {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  WriteLE32(&b[0x3C], kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  WriteLE16(&b[kPe + 4], f.machine);
  WriteLE16(&b[kPe + 6], 1);  // one section
  WriteLE16(&b[kPe + 20], OptionalBytes(f));
  WriteLE16(&b[kOptional], f.magic);
  const size_t count = kOptional + f.directoryCountAt;
  // All 16 directories are declared, but only the export and import ones are filled in. The rest
  // stay zero.
  WriteLE32(&b[count], 16);
  WriteLE32(&b[count + 4 + 0], 0x1000);  // exports
  WriteLE32(&b[count + 4 + 4], 40);
  WriteLE32(&b[count + 4 + 8], 0x1100);  // imports
  WriteLE32(&b[count + 4 + 12], 40);
  const size_t table = SectionTable(f);
  std::memcpy(&b[table], ".rdata", 6);
  WriteLE32(&b[table + 8], 0x200);
  WriteLE32(&b[table + 12], kSectionRva);
  WriteLE32(&b[table + 16], 0x200);
  WriteLE32(&b[table + 20], kSectionFile);

  // The export directory at RVA 0x1000 (file 0x200): +24 holds the number of names and +32 the RVA
  // of their array.
  WriteLE32(AtRva(b, 0x1000) + 24, 2);       // number of names
  WriteLE32(AtRva(b, 0x1000) + 32, 0x1040);  // their RVAs
  WriteLE32(AtRva(b, 0x1040), 0x1060);
  WriteLE32(AtRva(b, 0x1044), 0x1070);
  PutText(b, 0x1060, "Alpha");
  PutText(b, 0x1070, "Beta");
  // Only the name RVA at +12 of the first descriptor is set. The next 20 bytes, at 0x1114, stay
  // zero and end the import list.
  WriteLE32(AtRva(b, 0x1100) + 12, 0x1180);  // one descriptor, then zeros
  PutText(b, 0x1180, "KERNEL32.dll");
  return b;
}

TEST(PeImageTest, ReadsExportsAndImports) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::optional<PeImage> image = PeImage::Parse(SmallImage(f));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->machine(), f.machine);
    EXPECT_EQ(image->pe32Plus(), f.pe32Plus);
    EXPECT_EQ(image->DataDirectory(kDirectoryImport), (std::pair<uint32_t, uint32_t>{0x1100, 40}));
    ASSERT_EQ(image->sections().size(), 1u);
    EXPECT_EQ(image->sections()[0].name, ".rdata");
    EXPECT_EQ(image->FileOffset(0x1060), std::optional<size_t>(0x260));
    // 0x11FF lies 0x1FF into the section, which leaves only 1 of the 2 requested raw bytes.
    EXPECT_EQ(image->FileOffset(0x11FF, 2), std::nullopt);  // runs past the section
    EXPECT_EQ(image->ExportNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(image->ImportedDlls(), (std::vector<std::string>{"KERNEL32.dll"}));
  }
}

TEST(PeImageTest, BrokenImages) {
  struct Row {
    const char* why;
    std::function<void(std::vector<uint8_t>&, const Format&)> change;
    bool parses;
    bool exportsRead;
    bool importsRead;
  };
  // Each row breaks one thing in the image and states whether Parse, ExportNames and ImportedDlls
  // still succeed. Breaking a name or count in a table fails only that table's reader, while a
  // broken header fails Parse outright.
  const Row rows[] = {
      {"no MZ", [](auto& b, auto&) { b[0] = 'X'; }, false, false, false},
      {"PE header past the end", [](auto& b, auto&) { WriteLE32(&b[0x3C], 0xFFFFFFF0u); }, false,
       false, false},
      {"no PE signature", [](auto& b, auto&) { b[kPe] = 'Q'; }, false, false, false},
      {"unknown magic", [](auto& b, auto&) { WriteLE16(&b[kOptional], 0x999); }, false, false,
       false},
      {"more directories than room",
       [](auto& b, const Format& f) { WriteLE32(&b[kOptional + f.directoryCountAt], 0x10000000); },
       false, false, false},
      {"section table past the end", [](auto& b, auto&) { WriteLE16(&b[kPe + 6], 0xFFFF); }, false,
       false, false},
      {"name outside every section",
       [](auto& b, auto&) { WriteLE32(AtRva(b, 0x1044), 0x9000); }, true, false, true},
      {"huge name count", [](auto& b, auto&) { WriteLE32(AtRva(b, 0x1000) + 24, 0xFFFFFFFFu); },
       true, false, true},
      {"name without its terminator",
       [](auto& b, const Format& f) {
         // Cuts the file right after "Beta" (0x200 + 0x70 + 4 = 0x274 bytes), and the next line
         // shrinks the section's raw size to 0x74 so the name still maps. The import descriptors
         // at 0x1100 then lie past the raw bytes, which is why imports fail too.
         b.resize(kSectionFile + 0x1070 - kSectionRva + 4);
         WriteLE32(&b[SectionTable(f) + 16], static_cast<uint32_t>(b.size() - kSectionFile));
         std::memcpy(&b[b.size() - 4], "Beta", 4);
       },
       true, false, false},
      {"imports without the zero entry",
       [](auto& b, auto&) {
         // Twelve descriptors from 0x1100 to 0x11EF each get a name RVA, so none is all zero. The
         // walk then asks for one at 0x11F0, whose 20 bytes would pass the section's end at
         // 0x1200, and FileOffset refuses it.
         for (uint32_t rva = 0x1100; rva + 20 <= 0x1200; rva += 20) WriteLE32(AtRva(b, rva) + 12, 0x1180);
       },
       true, true, false},
  };
  for (const Format& f : kFormats) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(f.name) + ": " + row.why);
      std::vector<uint8_t> bytes = SmallImage(f);
      row.change(bytes, f);
      const std::optional<PeImage> image = PeImage::Parse(bytes);
      ASSERT_EQ(image.has_value(), row.parses);
      if (!image) continue;
      EXPECT_EQ(image->ExportNames().has_value(), row.exportsRead);
      EXPECT_EQ(image->ImportedDlls().has_value(), row.importsRead);
    }
  }
}

// Feeds Parse every prefix of the image, from 0 bytes to the whole 0x400, in both formats.
TEST(PeImageTest, EveryTruncationIsReadSafely) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> whole = SmallImage(f);
    for (size_t length = 0; length <= whole.size(); ++length) {
      const std::optional<PeImage> image =
          PeImage::Parse(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
      if (!image) {
        // Parse may fail only while the cut falls inside the headers, which end after the section
        // table's one 40-byte entry: 0x160 for PE32 and 0x170 for PE32+.
        EXPECT_LT(length, SectionTable(f) + 40) << length;
        continue;
      }
      // Whatever is read is right; what is cut off reads as missing.
      const auto exports = image->ExportNames();
      // A list read from a shortened image must be the full, correct one. A cut table has to come
      // back as nullopt rather than as fewer or garbled names.
      if (exports) {
        EXPECT_EQ(*exports, (std::vector<std::string>{"Alpha", "Beta"})) << length;
      }
      const auto imports = image->ImportedDlls();
      if (imports) {
        EXPECT_EQ(*imports, (std::vector<std::string>{"KERNEL32.dll"})) << length;
      }
      // Only the uncut image is required to yield both lists.
      if (length == whole.size()) {
        EXPECT_TRUE(exports && imports);
      }
    }
  }
}

}  // namespace
}  // namespace orvane::test_support
