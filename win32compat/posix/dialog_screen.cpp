/*
 * Turns a dialog template, the state of its combo-box lists and the focus into the ASCII lines of
 * one screen. RenderDialog walks the controls sorted by row: static texts become bordered lines,
 * each group box frames the combo boxes whose corner lies inside it, other combo boxes are drawn
 * bare, and push buttons gather into one right-aligned row before the bottom border and key help.
 * WidthsFor sets every width from the view, and LayoutList sets a list's columns and scroll window
 * from that width and from the lines left over, which ListLines then draws.
 */
#include "win32compat/posix/dialog_screen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace orvane::win32compat {
namespace {

constexpr const char* kKeyHelp =
    " Tab: move  Arrows/0-9: choose  Enter: press  Esc: Cancel";
// The lines around the list: top border, group top, the closed face, group
// bottom, buttons, bottom border, key help.
constexpr int32_t kFrameLines = 7;
// Blank columns after the longest row in each list cell; LayoutList adds it to kCellPrefix and the
// row length to get a cell's width.
constexpr int32_t kCellGap = 2;
constexpr int32_t kCellPrefix = 5;  // "> 25 "

struct Widths {
  int32_t line;   // the whole line
  int32_t inner;  // inside the dialog's border
  int32_t group;  // inside a group's frame
};

Widths WidthsFor(const DialogView& view) {
  // The line is one short of the terminal but never under kNarrowestScreen. inner drops the two
  // "|" borders; group drops those plus the "  |" and "|  " around a group's frame. Example: 80
  // columns gives 79, 77 and 71.
  const int32_t line = std::max(kNarrowestScreen, view.columns - 1);
  return {line, line - 2, line - 8};
}

std::string Fit(std::string text, int32_t width) {
  // Pads with spaces or cuts to exactly width; a negative width gives an empty string.
  text.resize(static_cast<size_t>(std::max(0, width)), ' ');
  return text;
}

std::string Centred(const std::string& text, int32_t width) {
  if (static_cast<int32_t>(text.size()) >= width) return Fit(text, width);
  // The odd space goes to the right: "OK" in 7 gives two spaces before it and three after.
  const auto left = static_cast<size_t>((width - static_cast<int32_t>(text.size())) / 2);
  return Fit(std::string(left, ' ') + text, width);
}

// "+- title ------+", innerWidth characters between the corners.
std::string FrameTop(const std::string& title, int32_t innerWidth) {
  std::string top = title.empty() ? std::string() : "- " + title + " ";
  // The title is cut first so that the count of dashes appended below cannot go negative.
  if (static_cast<int32_t>(top.size()) > innerWidth) top.resize(static_cast<size_t>(innerWidth));
  top.append(static_cast<size_t>(innerWidth) - top.size(), '-');
  return "+" + top + "+";
}

bool IsGroupBox(const DialogControl& c) {
  return c.controlClass == ControlClass::kButton && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsPushButton(const DialogControl& c) {
  const uint32_t type = c.style & BS_TYPEMASK;
  return c.controlClass == ControlClass::kButton &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool Inside(const DialogControl& inner, const DialogControl& outer) {
  // Only the control's top-left corner is tested, half-open on the right and bottom edges.
  return inner.x >= outer.x && inner.y >= outer.y && inner.x < outer.x + outer.width &&
         inner.y < outer.y + outer.height;
}

int32_t StaticLines(const DialogTemplate& t) {
  int32_t lines = 0;
  for (int32_t i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    if (c.controlClass != ControlClass::kStatic || c.text == nullptr) continue;
    // A text with n newlines takes n + 1 lines, which LayoutList keeps free of the list.
    lines += 1 + static_cast<int32_t>(std::count(c.text, c.text + std::char_traits<char>::length(c.text), '\n'));
  }
  return lines;
}

// The list's lines inside its frame (or the dialog's border), width wide.
std::vector<std::string> ListLines(const ComboList& list, const ListLayout& layout, int32_t width,
                                   bool focused) {
  std::vector<std::string> lines;
  const int32_t selected = list.selection();
  // With no selection the closed face is blank.
  const std::string face = selected >= 0 ? list.rows()[static_cast<size_t>(selected)] : "";
  // Marker, "[ ", face, " v ]" take width - 3 characters; Fit pads the rest.
  lines.push_back(Fit(std::string(focused ? ">" : " ") + "[ " + Fit(face, width - 10) + " v ]", width));
  const int32_t count = list.count();
  // An empty list shows only its closed face.
  if (count == 0) return lines;
  const int32_t cellWidth = (width - 2) / layout.columns;
  const int32_t last = layout.firstLine + layout.visibleLines;
  for (int32_t line = layout.firstLine; line < last; ++line) {
    std::string text = " ";
    for (int32_t column = 0; column < layout.columns; ++column) {
      const int32_t row = column * layout.rowsPerColumn + line;
      if (row >= count) break;
      char number[16];
      std::snprintf(number, sizeof number, "%2d ", static_cast<int>(row));
      const std::string cell = (row == selected ? "> " : "  ") + std::string(number) +
                               list.rows()[static_cast<size_t>(row)];
      text += Fit(cell, cellWidth);
    }
    // One column is kept back for the scroll mark; when a single line is shown with rows hidden
    // both ways, "^" wins.
    text = Fit(text, width - 1);
    // The last column says whether lines are hidden above or below.
    const bool moreAbove = line == layout.firstLine && layout.firstLine > 0;
    const bool moreBelow = line == last - 1 && last < layout.rowsPerColumn;
    lines.push_back(text + (moreAbove ? "^" : moreBelow ? "v" : " "));
  }
  return lines;
}

const DialogControl* FindControl(const DialogTemplate& t, int32_t id) {
  for (int32_t i = 0; i < t.controlCount; ++i) {
    if (t.controls[i].id == id) return &t.controls[i];
  }
  return nullptr;
}

// One line inside the dialog's border.
std::string Bordered(const std::string& inside, int32_t innerWidth) {
  std::string line = "|";  // piece by piece: GCC 12's -Wrestrict misfires on "|" + string
  line += Fit(inside, innerWidth);
  line += '|';
  return line;
}

// The controls top to bottom; those on one row keep their template order.
std::vector<const DialogControl*> ControlsByRow(const DialogTemplate& t) {
  std::vector<const DialogControl*> byRow;
  // A stable sort, so controls sharing a y keep template (tab) order.
  for (int32_t i = 0; i < t.controlCount; ++i) byRow.push_back(&t.controls[i]);
  std::stable_sort(byRow.begin(), byRow.end(),
                   [](const DialogControl* a, const DialogControl* b) { return a->y < b->y; });
  return byRow;
}

// The list of a combo box: lists holds one per combo box, in template order.
const ComboList* ListOf(const DialogTemplate& t, const std::vector<const ComboList*>& lists,
                        const DialogControl* control) {
  size_t n = 0;
  for (int32_t i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    if (c.controlClass != ControlClass::kComboBox) continue;
    // The index among combo boxes picks the list; null when lists holds too few.
    if (&c == control) return n < lists.size() ? lists[n] : nullptr;
    ++n;
  }
  return nullptr;
}

// A static text's lines inside the border, centred when its style says so.
std::vector<std::string> StaticTextLines(const DialogControl& control, int32_t innerWidth) {
  const std::string text = control.text ? control.text : "";
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    // A trailing newline yields an empty last line; uncentred lines get one leading space.
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    lines.push_back(Bordered((control.style & SS_CENTER) ? Centred(line, innerWidth) : " " + line,
                             innerWidth));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool InGroupBox(const DialogControl& control, const std::vector<const DialogControl*>& controls) {
  for (const DialogControl* outer : controls) {
    if (IsGroupBox(*outer) && Inside(control, *outer)) return true;
  }
  return false;
}

}  // namespace

int32_t EnterButtonId(const DialogTemplate& t, int32_t focusId) {
  // The focused control counts only when it is a push button.
  if (const DialogControl* focused = FindControl(t, focusId); focused && IsPushButton(*focused)) {
    return focused->id;
  }
  for (int32_t i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    if (IsPushButton(c) && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c.id;
  }
  return IDOK;
}

ListLayout LayoutList(const DialogTemplate& t, const ComboList& list, const DialogView& view) {
  ListLayout layout;
  // At least 1, so an empty list still gets one column and one row per column.
  const int32_t count = std::max<int32_t>(1, list.count());
  size_t longest = 0;
  for (const std::string& row : list.rows()) longest = std::max(longest, row.size());
  const int32_t cell = kCellPrefix + static_cast<int32_t>(longest) + kCellGap;
  // Two columns less than the group width, matching the leading space and scroll mark in
  // ListLines.
  const int32_t room = WidthsFor(view).group - 2;
  // Capped at count so that no column is left empty.
  layout.columns = std::clamp(room / std::max(1, cell), 1, count);
  layout.rowsPerColumn = (count + layout.columns - 1) / layout.columns;
  // Fewer columns that hold the same lines read better: 28 rows in 3 x 10.
  while (layout.columns > 1 &&
         (count + layout.columns - 2) / (layout.columns - 1) == layout.rowsPerColumn) {
    // Example: 9 rows fit 4 columns of 3; 3 columns also need 3 rows each, so 3 is kept; 2 would
    // need 5, so the loop stops. rowsPerColumn is unchanged by the loop's condition.
    --layout.columns;
  }
  // What remains of rows - 1 after the frame and the static texts; at least one line is always
  // shown.
  const int32_t room_lines = view.rows - 1 - kFrameLines - StaticLines(t);
  layout.visibleLines = std::clamp(room_lines, 1, layout.rowsPerColumn);
  const int32_t selectedLine = list.selection() >= 0 ? list.selection() % layout.rowsPerColumn : 0;
  if (selectedLine >= layout.visibleLines) layout.firstLine = selectedLine - layout.visibleLines + 1;
  return layout;
}

std::vector<std::string> RenderDialog(const DialogTemplate& dialogTemplate,
                                      const std::vector<const ComboList*>& lists,
                                      const DialogView& view) {
  const Widths widths = WidthsFor(view);
  const std::vector<const DialogControl*> byRow = ControlsByRow(dialogTemplate);
  // Each combo box gets its own layout; a combo box with no list draws nothing.
  auto listLines = [&](const DialogControl* control, int32_t width) {
    const ComboList* list = ListOf(dialogTemplate, lists, control);
    if (list == nullptr) return std::vector<std::string>();
    return ListLines(*list, LayoutList(dialogTemplate, *list, view), width,
                     control->id == view.focusId);
  };

  std::vector<std::string> screen;
  screen.push_back(FrameTop(dialogTemplate.caption ? dialogTemplate.caption : "", widths.inner));
  const int32_t enterId = EnterButtonId(dialogTemplate, view.focusId);
  std::string buttons;
  for (const DialogControl* control : byRow) {
    const std::string text = control->text ? control->text : "";
    if (control->controlClass == ControlClass::kStatic) {
      for (std::string& line : StaticTextLines(*control, widths.inner)) {
        screen.push_back(std::move(line));
      }
    } else if (IsGroupBox(*control)) {
      // "  " + frame + "  " exactly fills the inner width, since the frame is group + 2 wide.
      screen.push_back(Bordered("  " + FrameTop(text, widths.group) + "  ", widths.inner));
      for (const DialogControl* inner : byRow) {
        if (inner->controlClass != ControlClass::kComboBox || !Inside(*inner, *control)) continue;
        for (const std::string& line : listLines(inner, widths.group)) {
          screen.push_back(Bordered("  |" + line + "|  ", widths.inner));
        }
      }
      screen.push_back(Bordered("  " + FrameTop("", widths.group) + "  ", widths.inner));
    } else if (control->controlClass == ControlClass::kComboBox) {
      // Already drawn inside its group box's frame.
      if (InGroupBox(*control, byRow)) continue;
      for (const std::string& line : listLines(control, widths.inner)) {
        screen.push_back(Bordered(line, widths.inner));
      }
    } else if (IsPushButton(*control)) {
      // Buttons keep row order; each carries two trailing spaces.
      buttons += control->id == enterId ? "< " + text + " >  " : "[ " + text + " ]  ";
    }
  }
  if (!buttons.empty()) {
    // Right-aligned; a row wider than the border is not padded and Bordered cuts it.
    const auto pad = static_cast<size_t>(std::max<int32_t>(0, widths.inner - static_cast<int32_t>(buttons.size())));
    screen.push_back(Bordered(std::string(pad, ' ') + buttons, widths.inner));
  }
  screen.push_back(FrameTop("", widths.inner));
  std::string help = kKeyHelp;
  // The key help sits below the border, unframed, cut to the line width.
  if (static_cast<int32_t>(help.size()) > widths.line) help.resize(static_cast<size_t>(widths.line));
  screen.push_back(help);
  return screen;
}

}  // namespace orvane::win32compat
