// The quality dialog: Configure (declared in exports.h) runs it from template
// IDD_CONFIG; this procedure fills, reads and ends it.
#pragma once

#include "win32compat/dialog.h"

namespace orvane::plugin {

// WM_INITDIALOG: loads the stored choice, fills IDC_QUALITY with the 28 rows
// in index order and selects row QualityIndex. WM_COMMAND IDOK: stores the
// selection in QualityIndex, saves it and ends the dialog with 0; with no
// selection nothing is stored. WM_COMMAND IDCANCEL: ends it with 0, storing
// nothing. WM_CLOSE: posts WM_COMMAND IDCANCEL to the dialog. Returns 1 for
// these four, 0 for every other message or command.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace orvane::plugin
