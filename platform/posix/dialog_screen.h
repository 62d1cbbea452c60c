// The POSIX dialog stand-in's picture of a dialog: plain ASCII lines for a
// terminal of 80 x 24, built from the template and the list's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/combo_list.h"
#include "platform/posix/dialog_template.h"

namespace orvane::platform {

// The open list shows its rows in columns of this many, in index order down
// each column; Left and Right move by one column.
inline constexpr int32_t kListRowsPerColumn = 10;
// Every line but the last (the key help) is this wide.
inline constexpr int32_t kScreenWidth = 78;

// Draws the caption in the top border, the static texts (centred for
// SS_CENTER), each group box framing the combo boxes inside it, every combo
// box as its selected text over all its rows numbered by index with the
// selected one marked "> ", the push buttons (the default one as "< text >")
// and a line of key help. lists holds one ComboList per combo box of the
// template, in template order.
std::vector<std::string> RenderDialog(const DialogTemplate& dialogTemplate,
                                      const std::vector<const ComboList*>& lists);

}  // namespace orvane::platform
