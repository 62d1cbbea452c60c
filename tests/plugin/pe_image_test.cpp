// The PE reader over a small image assembled here: one section holding an
// export table with two names and an import table with one DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "tests/plugin/pe_image.h"

namespace orvane::test {
namespace {

using platform::WriteLE16;
using platform::WriteLE32;

constexpr size_t kPe = 0x40;
constexpr size_t kOptional = kPe + 4 + 20;
constexpr uint16_t kOptionalBytes = 96 + 16 * 8;
constexpr size_t kSectionTable = kOptional + kOptionalBytes;
constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kSectionFile = 0x200;

void PutText(std::vector<uint8_t>& b, uint32_t rva, const char* text) {
  std::memcpy(&b[kSectionFile + rva - kSectionRva], text, std::strlen(text) + 1);
}

uint8_t* AtRva(std::vector<uint8_t>& b, uint32_t rva) { return &b[kSectionFile + rva - kSectionRva]; }

std::vector<uint8_t> SmallImage() {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  WriteLE32(&b[0x3C], kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  WriteLE16(&b[kPe + 4], kMachineI386);
  WriteLE16(&b[kPe + 6], 1);  // one section
  WriteLE16(&b[kPe + 20], kOptionalBytes);
  WriteLE16(&b[kOptional], 0x10B);
  WriteLE32(&b[kOptional + 92], 16);
  WriteLE32(&b[kOptional + 96 + 0], 0x1000);  // exports
  WriteLE32(&b[kOptional + 96 + 4], 40);
  WriteLE32(&b[kOptional + 96 + 8], 0x1100);  // imports
  WriteLE32(&b[kOptional + 96 + 12], 40);
  std::memcpy(&b[kSectionTable], ".rdata", 6);
  WriteLE32(&b[kSectionTable + 8], 0x200);
  WriteLE32(&b[kSectionTable + 12], kSectionRva);
  WriteLE32(&b[kSectionTable + 16], 0x200);
  WriteLE32(&b[kSectionTable + 20], kSectionFile);

  WriteLE32(AtRva(b, 0x1000) + 24, 2);       // number of names
  WriteLE32(AtRva(b, 0x1000) + 32, 0x1040);  // their RVAs
  WriteLE32(AtRva(b, 0x1040), 0x1060);
  WriteLE32(AtRva(b, 0x1044), 0x1070);
  PutText(b, 0x1060, "Alpha");
  PutText(b, 0x1070, "Beta");
  WriteLE32(AtRva(b, 0x1100) + 12, 0x1180);  // one descriptor, then zeros
  PutText(b, 0x1180, "KERNEL32.dll");
  return b;
}

TEST(PeImageTest, ReadsExportsAndImports) {
  const std::optional<PeImage> image = PeImage::Parse(SmallImage());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->machine(), kMachineI386);
  ASSERT_EQ(image->sections().size(), 1u);
  EXPECT_EQ(image->sections()[0].name, ".rdata");
  EXPECT_EQ(image->FileOffset(0x1060), std::optional<size_t>(0x260));
  EXPECT_EQ(image->FileOffset(0x11FF, 2), std::nullopt);  // runs past the section
  EXPECT_EQ(image->ExportNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(image->ImportedDlls(), (std::vector<std::string>{"KERNEL32.dll"}));
}

TEST(PeImageTest, BrokenImages) {
  struct Row {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    bool parses;
    bool exportsRead;
    bool importsRead;
  };
  const Row rows[] = {
      {"no MZ", [](auto& b) { b[0] = 'X'; }, false, false, false},
      {"PE header past the end", [](auto& b) { WriteLE32(&b[0x3C], 0xFFFFFFF0u); }, false, false, false},
      {"no PE signature", [](auto& b) { b[kPe] = 'Q'; }, false, false, false},
      {"unknown magic", [](auto& b) { WriteLE16(&b[kOptional], 0x999); }, false, false, false},
      {"more directories than room", [](auto& b) { WriteLE32(&b[kOptional + 92], 0x10000000); },
       false, false, false},
      {"section table past the end", [](auto& b) { WriteLE16(&b[kPe + 6], 0xFFFF); }, false, false,
       false},
      {"name outside every section",
       [](auto& b) { WriteLE32(AtRva(b, 0x1044), 0x9000); }, true, false, true},
      {"huge name count", [](auto& b) { WriteLE32(AtRva(b, 0x1000) + 24, 0xFFFFFFFFu); }, true,
       false, true},
      {"name without its terminator",
       [](auto& b) {
         b.resize(kSectionFile + 0x1070 - kSectionRva + 4);
         WriteLE32(&b[kSectionTable + 16], static_cast<uint32_t>(b.size() - kSectionFile));
         std::memcpy(&b[b.size() - 4], "Beta", 4);
       },
       true, false, false},
      {"imports without the zero entry",
       [](auto& b) {
         for (uint32_t rva = 0x1100; rva + 20 <= 0x1200; rva += 20) WriteLE32(AtRva(b, rva) + 12, 0x1180);
       },
       true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> bytes = SmallImage();
    row.change(bytes);
    const std::optional<PeImage> image = PeImage::Parse(bytes);
    ASSERT_EQ(image.has_value(), row.parses);
    if (!image) continue;
    EXPECT_EQ(image->ExportNames().has_value(), row.exportsRead);
    EXPECT_EQ(image->ImportedDlls().has_value(), row.importsRead);
  }
}

TEST(PeImageTest, EveryTruncationIsReadSafely) {
  const std::vector<uint8_t> whole = SmallImage();
  for (size_t length = 0; length <= whole.size(); ++length) {
    const std::optional<PeImage> image =
        PeImage::Parse(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
    if (!image) {
      EXPECT_LT(length, kSectionTable + 40) << length;
      continue;
    }
    // Whatever is read is right; what is cut off reads as missing.
    const auto exports = image->ExportNames();
    if (exports) {
      EXPECT_EQ(*exports, (std::vector<std::string>{"Alpha", "Beta"})) << length;
    }
    const auto imports = image->ImportedDlls();
    if (imports) {
      EXPECT_EQ(*imports, (std::vector<std::string>{"KERNEL32.dll"})) << length;
    }
    if (length == whole.size()) {
      EXPECT_TRUE(exports && imports);
    }
  }
}

}  // namespace
}  // namespace orvane::test
