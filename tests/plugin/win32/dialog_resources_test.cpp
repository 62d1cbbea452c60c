// The built DLL's own resources, read from its file: dialog 101 exactly as
// the product defines it, and the version record. (Its export list is checked
// by the module test beside this one.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "plugin/resources/resource_ids.h"
#include "tests/plugin/pe_image.h"
#include "tests/plugin/pe_resources.h"
#include "tests/plugin/run_support.h"
#include "tests/support/dialog_template_expect.h"

namespace orvane::test_support {
namespace {


// Language that OnlyResource requires of every resource it returns; the version test's string
// table key 040904B0 begins with this same id.
constexpr uint32_t kEnglishUnitedStates = 0x0409;

// Copies each byte into one UTF-16 unit through unsigned char, so a byte above 0x7F becomes the
// unit of the same value instead of a sign-extended one; the parsed template holds UTF-16, so
// expected texts are compared in this form.
std::u16string Widen(const char* ascii) {
  std::u16string out;
  for (const char* p = ascii; *p != 0; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

class DialogResourcesWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped plug-in is read as a file from bin/, relative to this test program; a failed
    // load stops the test before image_ is dereferenced.
    image_ = PeImage::Load((ExecutableFolder() / ORVANE_BIN_FROM_TEST / ORVANE_PLUGIN_FILE).string());
    ASSERT_TRUE(image_.has_value());
  }

  // The one resource of type and id; it must be English (United States).
  std::vector<uint8_t> OnlyResource(uint32_t type, uint32_t id) {
    // The lookup gives nullopt when it fails and otherwise one entry per language copy; no copies
    // and several copies both record a failure and return empty bytes.
    const std::optional<std::vector<PeResource>> found = FindResources(*image_, type, id);
    EXPECT_TRUE(found.has_value());
    if (!found || found->size() != 1) {
      ADD_FAILURE() << "expected one resource " << type << "/" << id;
      return {};
    }
    EXPECT_EQ(found->front().language, kEnglishUnitedStates);
    return found->front().data;
  }

  std::optional<PeImage> image_;
};

TEST_F(DialogResourcesWin32, Dialog101IsTheClassicTemplate) {
  // Every field is compared with the shared expectation tables, so a change to the product's
  // dialog 101 must be mirrored there.
  const std::optional<DialogResource> d = ParseDialog(OnlyResource(kResourceTypeDialog, IDD_CONFIG));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->style, kExpectedDialogStyle);
  EXPECT_EQ(d->extendedStyle, 0u);
  EXPECT_EQ(d->x, kExpectedDialogRect[0]);
  EXPECT_EQ(d->y, kExpectedDialogRect[1]);
  EXPECT_EQ(d->width, kExpectedDialogRect[2]);
  EXPECT_EQ(d->height, kExpectedDialogRect[3]);
  EXPECT_FALSE(d->menu.ordinal.has_value());  // no menu
  EXPECT_TRUE(d->menu.text.empty());
  EXPECT_FALSE(d->windowClass.ordinal.has_value());  // the standard dialog class
  EXPECT_TRUE(d->windowClass.text.empty());
  EXPECT_EQ(d->title, Widen(kExpectedCaption));
  EXPECT_EQ(d->pointSize, std::optional<uint16_t>(kExpectedPointSize));
  EXPECT_EQ(d->fontName, Widen(kExpectedFont));

  // Exactly five controls, compared in template order against the table row of the same index.
  ASSERT_EQ(d->items.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const DialogItem& got = d->items[i];
    const ExpectedControl& want = kExpectedControls[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(got.windowClass.ordinal, std::optional<uint16_t>(want.classAtom));
    EXPECT_EQ(got.id, static_cast<uint16_t>(want.id));
    EXPECT_FALSE(got.title.ordinal.has_value());
    // A null text in the expectation table stands for the credit label, whose text comes from
    // ORVANE_CONFIG_CREDIT_TEXT.
    EXPECT_EQ(got.title.text, Widen(want.text ? want.text : ORVANE_CONFIG_CREDIT_TEXT));
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.extendedStyle, 0u);
    EXPECT_TRUE(got.creationData.empty());
  }
}

TEST_F(DialogResourcesWin32, CreditTextKeepsItsSixLinesWithoutCarriageReturns) {
  const std::optional<DialogResource> d = ParseDialog(OnlyResource(kResourceTypeDialog, IDD_CONFIG));
  ASSERT_TRUE(d.has_value());
  ASSERT_EQ(d->items.size(), 5u);
  // The fifth control holds the credit text. It is split at each LF, so six lines means exactly
  // five LFs, and a text ending in LF would count an empty last line.
  const std::u16string& credit = d->items[4].title.text;
  EXPECT_EQ(credit.find(u'\r'), std::u16string::npos);
  // Starts with one empty line, so a text without any LF still counts as one line.
  std::vector<std::u16string> lines(1);
  for (char16_t unit : credit) {
    if (unit == u'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(unit);
    }
  }
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], u"LAME MP3 Encoder for Orvane");
  // Index 3 must be empty, meaning two LFs follow each other after the third line.
  EXPECT_TRUE(lines[3].empty());
}

TEST_F(DialogResourcesWin32, VersionRecordSaysOnePointZero) {
  const std::optional<VersionResource> v =
      ParseVersion(OnlyResource(kResourceTypeVersion, 1));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->fileVersionMs, 0x00010000u);  // 1.0
  EXPECT_EQ(v->fileVersionLs, 0x00000000u);  // .0.0
  EXPECT_EQ(v->productVersionMs, 0x00010000u);
  EXPECT_EQ(v->productVersionLs, 0x00000000u);
  EXPECT_EQ(v->fileType, 2u);  // VFT_DLL
  EXPECT_EQ(v->fileFlags, 0u);
  // String table key: language 0409 followed by code page 04B0, in hex.
  const auto table = v->strings.find(u"040904B0");
  ASSERT_NE(table, v->strings.end());
  // A missing name yields the text (missing), so a failing equality names what was absent.
  const auto value = [&](const std::u16string& name) {
    const auto it = table->second.find(name);
    return it == table->second.end() ? std::u16string(u"(missing)") : it->second;
  };
  EXPECT_EQ(value(u"FileVersion"), u"1.0.0.0");
  EXPECT_EQ(value(u"ProductVersion"), u"1.0.0.0");
  EXPECT_EQ(value(u"OriginalFilename"), u"orvane_mp3.dll");
  EXPECT_FALSE(value(u"FileDescription").empty());
  EXPECT_FALSE(value(u"ProductName").empty());
}

TEST_F(DialogResourcesWin32, NoOtherDialogs) {
  // Dialog id 100 must have no copy in any language; a successful lookup returning an empty list
  // is the passing case.
  const std::optional<std::vector<PeResource>> other = FindResources(*image_, kResourceTypeDialog, 100);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->empty());
}

// The readers themselves: a template cut anywhere is refused, not overrun.
TEST_F(DialogResourcesWin32, TruncatedTemplatesAreRefused) {
  const std::vector<uint8_t> whole = OnlyResource(kResourceTypeDialog, IDD_CONFIG);
  const std::optional<DialogResource> parsed = ParseDialog(whole);
  ASSERT_TRUE(parsed.has_value());
  // Every prefix shorter than bytesUsed, the bytes the full parse consumed, must be refused; sizes
  // from bytesUsed up are not tried.
  for (size_t size = 0; size < parsed->bytesUsed; ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ParseDialog(cut).has_value()) << size;
  }
  const std::vector<uint8_t> version = OnlyResource(kResourceTypeVersion, 1);
  ASSERT_GE(version.size(), 2u);
  // The record's first little-endian 16-bit word is its total length, so only prefixes shorter
  // than that are cut; stepping by 3 tries sizes 0, 3, 6 and so on, which covers both even and odd
  // lengths.
  const size_t recordBytes = platform::ReadLE16(version.data());  // its own length field
  for (size_t size = 0; size < recordBytes; size += 3) {
    const std::vector<uint8_t> cut(version.begin(), version.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ParseVersion(cut).has_value()) << size;
  }
}

}  // namespace
}  // namespace orvane::test_support
