// The stand-in's picture of the configuration dialog in the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "plugin/resources/resource_ids.h"
#include "tests/support/dialog_template_expect.h"
#include "win32compat/posix/dialog_screen.h"

namespace orvane::win32compat {
namespace {

// The list must keep its own copy of each string, since text is destroyed at the end of each loop
// turn; a selected of -1 leaves the list with no selection.
ComboList Rows(int count, int32_t selected) {
  ComboList list;
  for (int row = 0; row < count; ++row) {
    const std::string text = "Row text " + std::to_string(row);
    list.Handle(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  list.Select(selected);
  return list;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The search restarts one byte after each hit, so overlapping matches count too: "aa" in "aaa"
// counts 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Selection markers: "> " before a right-aligned row number.
int Markers(const std::string& text) {
  // A space or digit, then a digit, so both "> 25 " and ">  3 " match, but not the ">[" drawn
  // before a focused closed box.
  const std::regex marker("> [ 0-9][0-9] ");
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), marker),
                                        std::sregex_iterator()));
}

class DialogScreen : public ::testing::Test {
 protected:
  // Every test draws the configuration dialog's template.
  const DialogTemplate& config_ = *FindDialogTemplate(IDD_CONFIG);
};

TEST_F(DialogScreen, FitsTheTerminalWithoutWrapping) {
  const struct {
    int32_t columns, rows;
  } sizes[] = {{80, 24}, {60, 24}, {40, 20}, {132, 50}, {60, 15}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    // Row 0, row 13 as the first column's last at 14 rows per column, and rows 25 and 27 near the
    // end, so a short terminal must scroll to reach each.
    for (int32_t selected : {0, 13, 25, 27}) {
      const ComboList list = Rows(28, selected);
      const std::vector<std::string> screen =
          RenderDialog(config_, {&list}, DialogView{size.columns, size.rows, IDOK});
      // The cursor rests on the last line; the last column would wrap on some terminals.
      EXPECT_LE(screen.size(), static_cast<size_t>(size.rows - 1));
      // Every line but the last is padded to exactly one column short of the width; the last may
      // be shorter.
      for (size_t i = 0; i + 1 < screen.size(); ++i) {
        EXPECT_EQ(screen[i].size(), static_cast<size_t>(size.columns - 1)) << screen[i];
      }
      EXPECT_LE(screen.back().size(), static_cast<size_t>(size.columns - 1));
      // Below 60 columns the key hints need not fit, so only wider terminals are checked for them.
      if (size.columns >= 60) {
        EXPECT_NE(screen.back().find("Esc: Cancel"), std::string::npos);
      }
      // The selected row is always in sight.
      char cell[32];
      // %2d right-aligns the number, so row 5 gives ">  5 Row text 5"; one hit means the selected
      // row is on screen once, with its marker.
      std::snprintf(cell, sizeof cell, "> %2d Row text %d", selected, selected);
      EXPECT_EQ(Count(Joined(screen), cell), 1) << selected;
    }
  }
}

TEST_F(DialogScreen, ANarrowTerminalScrollsTheListToTheSelection) {
  // 60 x 24: two columns of 14 rows, ten lines of them in sight.
  const DialogView view{60, 24, IDOK};
  ComboList list = Rows(28, 0);
  const ListLayout top = LayoutList(config_, list, view);
  EXPECT_EQ(top.columns, 2);
  EXPECT_EQ(top.rowsPerColumn, 14);
  EXPECT_EQ(top.visibleLines, 10);
  EXPECT_EQ(top.firstLine, 0);
  std::string all = Joined(RenderDialog(config_, {&list}, view));
  EXPECT_NE(all.find(" 9 Row text 9 "), std::string::npos);
  EXPECT_EQ(all.find("10 Row text 10 "), std::string::npos);  // below the window
  EXPECT_NE(all.find("14 Row text 14 "), std::string::npos);  // the second column's first
  EXPECT_EQ(Count(all, "v|"), 1);                               // more below
  EXPECT_EQ(Count(all, "^|"), 0);

  list.Select(27);  // the last line of the second column
  EXPECT_EQ(LayoutList(config_, list, view).firstLine, 4);
  all = Joined(RenderDialog(config_, {&list}, view));
  EXPECT_EQ(all.find(" 3 Row text 3 "), std::string::npos);  // scrolled out above
  EXPECT_NE(all.find("13 Row text 13 "), std::string::npos);
  EXPECT_EQ(Count(all, "^|"), 1);
  EXPECT_EQ(Count(all, "v|"), 0);
}

TEST_F(DialogScreen, TheFocusDecidesWhatEnterPresses) {
  const ComboList list = Rows(28, 3);
  const struct {
    int32_t focus;
    const char* ok;
    const char* cancel;
    bool listFocused;
    const char* why;
  } cases[] = {
      {IDOK, "< OK >", "[ Cancel ]", false, "OK focused"},
      {IDCANCEL, "[ OK ]", "< Cancel >", false, "Cancel focused"},
      {IDC_QUALITY, "< OK >", "[ Cancel ]", true, "the list focused: OK is the default button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string all = Joined(RenderDialog(config_, {&list}, DialogView{80, 24, c.focus}));
    EXPECT_EQ(Count(all, c.ok), 1);
    EXPECT_EQ(Count(all, c.cancel), 1);
    // ">[" opens the closed list box only while the list has the focus.
    EXPECT_EQ(Count(all, ">[ Row text 3"), c.listFocused ? 1 : 0);
    // Enter presses Cancel only when Cancel has the focus; on OK or on the list it presses OK, the
    // default button.
    EXPECT_EQ(EnterButtonId(config_, c.focus), c.focus == IDCANCEL ? IDCANCEL : IDOK);
  }
}

TEST_F(DialogScreen, ShowsCaptionCreditGroupAndButtons) {
  const ComboList list = Rows(28, 25);
  const std::vector<std::string> screen = RenderDialog(config_, {&list});
  EXPECT_EQ(screen[0].find("+- LAME Configuration -"), 0u);
  // The six credit lines, centred, straight under the caption.
  const std::vector<std::string> credit = orvane::test_support::SplitLines(ORVANE_CONFIG_CREDIT_TEXT);
  for (size_t i = 0; i < credit.size(); ++i) {
    const std::string& line = screen[1 + i];
    // Drops the frame's border character at each end before the centring is measured.
    const std::string inside = line.substr(1, line.size() - 2);
    if (credit[i].empty()) {
      EXPECT_EQ(inside, std::string(inside.size(), ' '));
      continue;
    }
    const size_t left = inside.find(credit[i]);
    ASSERT_NE(left, std::string::npos) << credit[i];
    const size_t right = inside.size() - left - credit[i].size();
    // Centred means the spaces to the left and right differ by at most one, which allows for an
    // odd leftover.
    EXPECT_LE(left > right ? left - right : right - left, 1u) << "not centred: " << line;
  }
  EXPECT_NE(screen[7].find("+- Encoder Settings -"), std::string::npos);
  const std::string all = Joined(screen);
  EXPECT_EQ(Count(all, "< OK >"), 1);  // the default button
  EXPECT_EQ(Count(all, "[ Cancel ]"), 1);
  EXPECT_NE(all.find("Tab: move"), std::string::npos);
  EXPECT_NE(all.find("Enter: press"), std::string::npos);
  EXPECT_NE(all.find("Esc: Cancel"), std::string::npos);
}

TEST_F(DialogScreen, ShowsEveryRowOnceNumberedAndMarksTheSelectedOne) {
  const ComboList list = Rows(28, 25);
  const std::string all = Joined(RenderDialog(config_, {&list}));
  for (int row = 0; row < 28; ++row) {
    char cell[32];
    // With the number right-aligned and a trailing space, each pattern fits one row only, so a
    // count of 1 means the row is drawn exactly once.
    std::snprintf(cell, sizeof cell, "%2d Row text %d ", row, row);
    EXPECT_EQ(Count(all, cell), 1) << cell;
  }
  EXPECT_EQ(Markers(all), 1);
  EXPECT_EQ(Count(all, "> 25 Row text 25"), 1);
  EXPECT_EQ(Count(all, "[ Row text 25 "), 1);  // the closed box shows the selection
}

TEST_F(DialogScreen, RowsRunDownColumnsOfTen) {
  const ComboList list = Rows(28, 0);
  const std::vector<std::string> screen = RenderDialog(config_, {&list});
  // The first list line holds rows 0, 10 and 20; the tenth rows 9 and 19 only.
  size_t first = 0;
  while (first < screen.size() && screen[first].find(" 0 Row text 0 ") == std::string::npos) ++first;
  // Rows 0 to 9 sit on ten consecutive lines, starting at the line that holds row 0.
  ASSERT_LT(first + 9, screen.size());
  EXPECT_NE(screen[first].find("10 Row text 10"), std::string::npos);
  EXPECT_NE(screen[first].find("20 Row text 20"), std::string::npos);
  EXPECT_NE(screen[first + 9].find(" 9 Row text 9"), std::string::npos);
  EXPECT_NE(screen[first + 9].find("19 Row text 19"), std::string::npos);
  // The third column holds rows 20 to 27, eight lines, so nothing of it reaches the tenth line.
  EXPECT_EQ(screen[first + 9].find("29"), std::string::npos);
  // Columns are ten lines tall at this size, so the line after the tenth shows no row.
  EXPECT_EQ(screen[first + 10].find("Row text"), std::string::npos);
}

TEST_F(DialogScreen, NoSelectionMarksNothing) {
  const ComboList list = Rows(28, -1);
  const std::string all = Joined(RenderDialog(config_, {&list}));
  EXPECT_EQ(Markers(all), 0);
  // 28 and not 29: with no selection the closed box shows no row text.
  EXPECT_EQ(Count(all, "Row text"), 28);
}

TEST_F(DialogScreen, EmptyListStillDrawsItsBox) {
  const ComboList list;
  const std::vector<std::string> screen = RenderDialog(config_, {&list});
  // " v ]" is the closed box's drop-down arrow, drawn even with no rows.
  EXPECT_NE(Joined(screen).find(" v ]"), std::string::npos);
  EXPECT_EQ(Joined(screen).find("Row text"), std::string::npos);
}

}  // namespace
}  // namespace orvane::win32compat
