// A stand-in for the user at the plug-in's quality dialog, for the end-to-end
// test of orvane-encode --configure under wine: waits for the dialog that
// another process opened, reports its list, then picks a row and presses OK,
// or presses Cancel.
//
// usage: encode_dialog_driver ROW | cancel
// Prints "rows N selected S text-of-S"; exit 0 once the button is pressed,
// 1 when no dialog showed up within 60 seconds, 2 for bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kQualityList = 1011;

// The dialog once it is on the screen: it exists from before WM_INITDIALOG
// fills the list, and shows only after that.
HWND WaitForDialog() {
  for (int i = 0; i < 600; ++i) {
    // 32770 is the class of dialogs made by the dialog manager.
    HWND dialog = FindWindowA(MAKEINTATOM(32770), "LAME Configuration");
    if (dialog != nullptr && IsWindowVisible(dialog)) return dialog;
    Sleep(100);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool cancel = std::strcmp(argv[1], "cancel") == 0;
  const int row = cancel ? -1 : std::atoi(argv[1]);
  HWND dialog = WaitForDialog();
  if (dialog == nullptr) {
    std::fprintf(stderr, "no dialog appeared\n");
    return 1;
  }
  const LRESULT count = SendDlgItemMessageA(dialog, kQualityList, CB_GETCOUNT, 0, 0);
  const LRESULT selected = SendDlgItemMessageA(dialog, kQualityList, CB_GETCURSEL, 0, 0);
  // The wide form: only it crosses the process boundary whole under wine.
  wchar_t wide[64] = {};
  char text[64] = {};
  if (selected >= 0) {
    SendDlgItemMessageW(dialog, kQualityList, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                        reinterpret_cast<LPARAM>(wide));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  }
  std::printf("rows %ld selected %ld %s\n", static_cast<long>(count), static_cast<long>(selected), text);
  std::fflush(stdout);
  if (cancel) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  } else {
    SendDlgItemMessageA(dialog, kQualityList, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
  return 0;
}
