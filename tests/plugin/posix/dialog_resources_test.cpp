// The POSIX resource table: template IDD_CONFIG as the stand-in sees it must
// be the same dialog as the Windows resource.
#include <gtest/gtest.h>

#include <string>

#include "plugin/resources/resource_ids.h"
#include "tests/support/dialog_template_expect.h"
#include "win32compat/posix/dialog_template.h"

namespace orvane::test_support {
namespace {

using win32compat::ControlClass;

uint16_t AtomOf(win32compat::ControlClass c) {
  switch (c) {
    case ControlClass::kButton: return kButtonAtom;
    case ControlClass::kStatic: return kStaticAtom;
    case ControlClass::kComboBox: return kComboBoxAtom;
  }
  return 0;
}

// Looks up the template by its number and compares the dialog's style, rectangle, caption and
// font, then each of the five controls field by field and in order.
TEST(DialogResources, ConfigTemplateMatchesTheDialog) {
  const win32compat::DialogTemplate* t = win32compat::FindDialogTemplate(101);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 101);
  EXPECT_EQ(t->style, kExpectedDialogStyle);
  EXPECT_EQ(t->x, kExpectedDialogRect[0]);
  EXPECT_EQ(t->y, kExpectedDialogRect[1]);
  EXPECT_EQ(t->width, kExpectedDialogRect[2]);
  EXPECT_EQ(t->height, kExpectedDialogRect[3]);
  EXPECT_STREQ(t->caption, kExpectedCaption);
  EXPECT_EQ(t->pointSize, kExpectedPointSize);
  EXPECT_STREQ(t->fontName, kExpectedFont);
  ASSERT_EQ(t->controlCount, 5);
  for (int i = 0; i < 5; ++i) {
    const win32compat::DialogControl& got = t->controls[i];
    const ExpectedControl& want = kExpectedControls[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(AtomOf(got.controlClass), want.classAtom);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(std::string(got.text), want.text ? want.text : ORVANE_CONFIG_CREDIT_TEXT);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.style, want.style);
  }
}

// The credit must be six lines split on line feeds alone, with the fourth left blank as a
// separator.
TEST(DialogResources, CreditTextIsSixLinesWithLineFeedsOnly) {
  const std::string credit = ORVANE_CONFIG_CREDIT_TEXT;
  EXPECT_EQ(credit.find('\r'), std::string::npos);
  const std::vector<std::string> lines = SplitLines(credit);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "LAME MP3 Encoder for Orvane");
  EXPECT_FALSE(lines[1].empty());
  EXPECT_FALSE(lines[2].empty());
  EXPECT_TRUE(lines[3].empty());
  EXPECT_NE(lines[4].find("LAME"), std::string::npos);  // the encoder project's credit
  EXPECT_FALSE(lines[5].empty());
}

// A neighbouring id, zero and a negative id each find no template.
TEST(DialogResources, OtherIdsHaveNoTemplate) {
  EXPECT_EQ(win32compat::FindDialogTemplate(100), nullptr);
  EXPECT_EQ(win32compat::FindDialogTemplate(0), nullptr);
  EXPECT_EQ(win32compat::FindDialogTemplate(-1), nullptr);
}

}  // namespace
}  // namespace orvane::test_support
