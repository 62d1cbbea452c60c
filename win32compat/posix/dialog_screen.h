// The POSIX dialog stand-in's picture of a dialog: plain ASCII lines that fit
// the terminal, built from the template, the lists' state and the focus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32compat/posix/combo_list.h"
#include "win32compat/posix/dialog_template.h"

namespace orvane::win32compat {

// The terminal's size and which control has the keyboard's focus.
struct DialogView {
  int32_t columns = 80;
  int32_t rows = 24;
  int32_t focusId = -1;  // the focused control's id; -1: none
};

// How an open list's rows are laid out: down columns, in index order, as
// many columns as the width takes; when the height does not take every line,
// a window of lines scrolled so that the selection shows.
struct ListLayout {
  int32_t columns = 1;
  int32_t rowsPerColumn = 1;  // Left and Right move by this many rows
  int32_t visibleLines = 1;
  int32_t firstLine = 0;      // the first line shown
};

// Lines are never wider than this, nor fewer than the narrowest we draw.
inline constexpr int32_t kNarrowestScreen = 24;

// The layout of list inside a dialog drawn for view.
ListLayout LayoutList(const DialogTemplate& dialogTemplate, const ComboList& list,
                      const DialogView& view);

// Draws the caption in the top border, the static texts (centred for
// SS_CENTER), each group box framing the combo boxes inside it, every combo
// box as its selected text over its rows numbered by index with the selected
// one marked "> ", the push buttons (the one Enter presses as "< text >",
// the others as "[ text ]") and a line of key help. Every line is at most
// view.columns - 1 wide (the last column would wrap on some terminals), and
// there are at most view.rows - 1 lines. lists holds one ComboList per combo
// box of the template, in template order.
std::vector<std::string> RenderDialog(const DialogTemplate& dialogTemplate,
                                      const std::vector<const ComboList*>& lists,
                                      const DialogView& view = {});

// The id of the push button that Enter presses: the focused one, else the
// default push button, else IDOK.
int32_t EnterButtonId(const DialogTemplate& dialogTemplate, int32_t focusId);

}  // namespace orvane::win32compat
