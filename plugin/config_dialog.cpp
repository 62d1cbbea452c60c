#include "plugin/config_dialog.h"

#include "platform/process_lock.h"
#include "plugin/exports.h"
#include "plugin/quality.h"
#include "plugin/resources/resource_ids.h"

namespace orvane::plugin {
namespace {

// The store's failures are silent; one that surfaces as an exception is no
// different, and it must not unwind through the dialog manager.
void LoadQuietly() {
  try {
    LoadQualityIndex();
  } catch (...) {
  }
}

void SaveQuietly() {
  try {
    SaveQualityIndex();
  } catch (...) {
  }
}

void AddRow(HWND dialog, const char* text) {
  SendDlgItemMessageA(dialog, IDC_QUALITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void FillQualityList(HWND dialog) {
  char label[kQualityLabelBytes];
  for (int32_t row = 0; row < kQualityRowCount; ++row) {
    QualityRowLabel(row, label);
    AddRow(dialog, label);
  }
}

}  // namespace

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      int32_t index = 0;
      {
        // QualityIndex is the run's too: another thread may be opening one.
        const platform::ProcessLockHolder lock;
        LoadQuietly();
        index = QualityIndex;
      }
      FillQualityList(dialog);
      SendDlgItemMessageA(dialog, IDC_QUALITY, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const LRESULT selection = SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0);
        // No selection (CB_ERR) names no row: keep and store nothing rather
        // than save an index the list cannot show.
        if (selection >= 0 && selection < kQualityRowCount) {
          const platform::ProcessLockHolder lock;
          QualityIndex = static_cast<int32_t>(selection);
          SaveQuietly();
        }
        EndDialog(dialog, 0);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    case WM_CLOSE:
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace orvane::plugin

extern "C" ORVANE_EXPORT int32_t Configure(HINSTANCE instance, HWND parent) {
  try {
    return static_cast<int32_t>(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIG), parent,
                                                orvane::plugin::ConfigDialogProc, 0));
  } catch (...) {
    return -1;
  }
}
