/*
 * Draws a dialog template as fixed-width ASCII lines for a terminal. The controls are sorted by
 * their y position and drawn top to bottom inside a bordered frame. Each combo box is paired with
 * its ComboList by counting combo boxes in template order, and a combo box that lies in a group
 * box is drawn only inside that group's frame. Push buttons are collected into one right-aligned
 * row, drawn after every other control and followed by the bottom border and the key help.
 */
#include "platform/posix/dialog_screen.h"

#include <algorithm>
#include <cstdio>

namespace orvane::platform {
namespace {

// With kScreenWidth at 78, this is 76.
constexpr int32_t kInner = kScreenWidth - 2;      // inside the dialog's border
// This is 70. A group's frame is 72 wide, and with two spaces on each side it fills the 76 inside
// the dialog's border.
constexpr int32_t kGroupInner = kInner - 6;       // inside a group's frame
constexpr const char* kKeyHelp =
    " Arrows or a row number: choose   Enter: OK   Esc: Cancel   Ctrl-C: close";

// Pads with spaces or cuts to exactly width, so "OK" at width 5 becomes "OK   ".
std::string Fit(std::string text, int32_t width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

std::string Centred(const std::string& text, int32_t width) {
  if (static_cast<int32_t>(text.size()) >= width) return Fit(text, width);
  // Text of 10 characters in a width of 76 gets (76-10)/2 = 33 spaces on the left. Fit pads the
  // rest on the right.
  const auto left = static_cast<size_t>((width - static_cast<int32_t>(text.size())) / 2);
  return Fit(std::string(left, ' ') + text, width);
}

std::string Bordered(const std::string& inside) { return "|" + Fit(inside, kInner) + "|"; }

// "+- title ------+", innerWidth characters between the corners.
std::string FrameTop(const std::string& title, int32_t innerWidth) {
  std::string top = title.empty() ? std::string() : "- " + title + " ";
  // A title too long for the frame is cut, so the frame stays innerWidth + 2 characters wide.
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

// Only the inner control's top-left corner is checked against the outer rectangle.
bool Inside(const DialogControl& inner, const DialogControl& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x < outer.x + outer.width &&
         inner.y < outer.y + outer.height;
}

// One combo box: its closed face, then every row in columns.
std::vector<std::string> ListLines(const ComboList& list, int32_t width) {
  std::vector<std::string> lines;
  const int32_t selected = list.selection();
  const std::string face = selected >= 0 ? list.rows()[static_cast<size_t>(selected)] : "";
  // The face field is width - 9 wide, so " [ face v ]" takes width - 2 characters before Fit pads
  // it.
  lines.push_back(Fit(" [ " + Fit(face, width - 9) + " v ]", width));
  const int32_t count = list.count();
  if (count == 0) return lines;
  // The column count rounds up. With 25 rows there are 3 columns, and at width 70 each cell is
  // (70-1)/3 = 23 wide.
  const int32_t columns = (count + kListRowsPerColumn - 1) / kListRowsPerColumn;
  const int32_t cellWidth = (width - 1) / columns;
  // Each output line holds the same line position across all columns, so there are at most
  // kListRowsPerColumn lines.
  for (int32_t line = 0; line < std::min(count, kListRowsPerColumn); ++line) {
    std::string text = " ";
    for (int32_t column = 0; column < columns; ++column) {
      const int32_t row = column * kListRowsPerColumn + line;
      if (row >= count) break;
      char number[16];
      std::snprintf(number, sizeof number, "%2d ", static_cast<int>(row));
      const std::string cell = (row == selected ? "> " : "  ") + std::string(number) +
                               list.rows()[static_cast<size_t>(row)];
      text += Fit(cell, cellWidth);
    }
    lines.push_back(Fit(text, width));
  }
  return lines;
}

}  // namespace

std::vector<std::string> RenderDialog(const DialogTemplate& dialogTemplate,
                                      const std::vector<const ComboList*>& lists) {
  std::vector<const DialogControl*> byRow;
  for (int32_t i = 0; i < dialogTemplate.controlCount; ++i) byRow.push_back(&dialogTemplate.controls[i]);
  // A stable sort keeps template order among controls that share a y.
  std::stable_sort(byRow.begin(), byRow.end(),
                   [](const DialogControl* a, const DialogControl* b) { return a->y < b->y; });

  // The template-order list of each combo box.
  auto listOf = [&](const DialogControl* control) -> const ComboList* {
    // n counts the combo boxes that come before this one. If lists is shorter than that count, the
    // result is nullptr and the box is not drawn.
    size_t n = 0;
    for (int32_t i = 0; i < dialogTemplate.controlCount; ++i) {
      const DialogControl& c = dialogTemplate.controls[i];
      if (c.controlClass != ControlClass::kComboBox) continue;
      if (&c == control) return n < lists.size() ? lists[n] : nullptr;
      ++n;
    }
    return nullptr;
  };

  std::vector<std::string> screen;
  screen.push_back(FrameTop(dialogTemplate.caption ? dialogTemplate.caption : "", kInner));
  std::string buttons;
  for (const DialogControl* control : byRow) {
    const std::string text = control->text ? control->text : "";
    if (control->controlClass == ControlClass::kStatic) {
      size_t start = 0;
      for (;;) {
        const size_t end = text.find('\n', start);
        // With no newline left, substr takes the rest of the text.
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        screen.push_back(Bordered((control->style & SS_CENTER) ? Centred(line, kInner) : " " + line));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    } else if (IsGroupBox(*control)) {
      screen.push_back(Bordered("  " + FrameTop(text, kGroupInner) + "  "));
      // Walking byRow lists a group's combo boxes in their y order.
      for (const DialogControl* inner : byRow) {
        if (inner->controlClass != ControlClass::kComboBox || !Inside(*inner, *control)) continue;
        if (const ComboList* list = listOf(inner)) {
          for (const std::string& line : ListLines(*list, kGroupInner)) {
            screen.push_back(Bordered("  |" + line + "|  "));
          }
        }
      }
      screen.push_back(Bordered("  " + FrameTop("", kGroupInner) + "  "));
    } else if (control->controlClass == ControlClass::kComboBox) {
      bool framed = false;
      // A combo box inside any group box has already been drawn by that group, so it is skipped
      // here.
      for (const DialogControl* outer : byRow) framed = framed || (IsGroupBox(*outer) && Inside(*control, *outer));
      if (framed) continue;
      if (const ComboList* list = listOf(control)) {
        for (const std::string& line : ListLines(*list, kInner)) screen.push_back(Bordered(line));
      }
    } else if (IsPushButton(*control)) {
      const bool isDefault = (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      // Each button ends with two spaces, so the row ends two spaces short of the right border.
      buttons += isDefault ? "< " + text + " >  " : "[ " + text + " ]  ";
    }
  }
  if (!buttons.empty()) {
    // If the buttons are wider than kInner, pad is 0 and Bordered cuts the row.
    const auto pad = static_cast<size_t>(std::max<int32_t>(0, kInner - static_cast<int32_t>(buttons.size())));
    screen.push_back(Bordered(std::string(pad, ' ') + buttons));
  }
  screen.push_back(FrameTop("", kInner));
  // The key help is not bordered or padded to kScreenWidth.
  screen.push_back(kKeyHelp);
  return screen;
}

}  // namespace orvane::platform
