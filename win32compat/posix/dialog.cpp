// The least dialog manager that the configuration dialog needs on POSIX: a
// modal loop over one template, its combo boxes, a queue of posted messages,
// and a console that shows the dialog and turns keys into the commands that
// the Win32 dialog manager would send.
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "win32compat/dialog.h"
#include "win32compat/posix/combo_list.h"
#include "win32compat/posix/dialog_console.h"
#include "win32compat/posix/dialog_screen.h"
#include "win32compat/posix/dialog_template.h"
#include "win32compat/posix/terminal_console.h"

using orvane::win32compat::ComboList;
using orvane::win32compat::ControlClass;
using orvane::win32compat::DialogTemplate;

// A running dialog; an HWND points to one of these while its loop runs.
struct HWND__ {
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  struct List {
    int32_t id;
    ComboList list;
  };

  explicit HWND__(const DialogTemplate& t) : dialogTemplate(t) {
    for (int32_t i = 0; i < t.controlCount; ++i) {
      if (t.controls[i].controlClass == ControlClass::kComboBox) lists.push_back({t.controls[i].id, {}});
    }
  }

  ComboList* ListWithId(int controlId) {
    for (List& l : lists) {
      if (l.id == controlId) return &l.list;
    }
    return nullptr;
  }

  const DialogTemplate& dialogTemplate;
  std::vector<List> lists;
  std::deque<Message> posted;
  bool ended = false;
  INT_PTR result = 0;
};

namespace orvane::win32compat {
namespace {

constexpr WORD kButtonClicked = 0;  // BN_CLICKED

DialogConsole* InstalledConsole = nullptr;  // set by ScopedDialogConsole
std::vector<HWND> RunningDialogs;           // innermost last

bool IsRunning(HWND window) {
  return window != nullptr &&
         std::find(RunningDialogs.begin(), RunningDialogs.end(), window) != RunningDialogs.end();
}

class RunningDialog {
 public:
  explicit RunningDialog(HWND dialog) { RunningDialogs.push_back(dialog); }
  ~RunningDialog() { RunningDialogs.pop_back(); }
  RunningDialog(const RunningDialog&) = delete;
  RunningDialog& operator=(const RunningDialog&) = delete;
};

class ConsoleLease {
 public:
  explicit ConsoleLease(DialogConsole& console) : console_(console) {}
  ~ConsoleLease() { console_.End(); }
  ConsoleLease(const ConsoleLease&) = delete;
  ConsoleLease& operator=(const ConsoleLease&) = delete;

 private:
  DialogConsole& console_;
};

// The ids of the controls that Tab visits, in template order.
std::vector<int32_t> TabStops(const DialogTemplate& t) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < t.controlCount; ++i) {
    if ((t.controls[i].style & WS_TABSTOP) != 0) ids.push_back(t.controls[i].id);
  }
  return ids;
}

int32_t NextFocus(const std::vector<int32_t>& stops, int32_t focus, int step) {
  if (stops.empty()) return -1;
  const auto at = std::find(stops.begin(), stops.end(), focus);
  const auto n = static_cast<int32_t>(stops.size());
  const int32_t index = at == stops.end() ? 0 : static_cast<int32_t>(at - stops.begin()) + step;
  return stops[static_cast<size_t>((index % n + n) % n)];
}

bool IsPushButtonId(const DialogTemplate& t, int32_t id) {
  for (int32_t i = 0; i < t.controlCount; ++i) {
    const DialogControl& c = t.controls[i];
    const uint32_t type = c.style & BS_TYPEMASK;
    if (c.id == id && c.controlClass == ControlClass::kButton &&
        (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
      return true;
    }
  }
  return false;
}

// Typed digits build a row number: each digit extends the number while it
// names a row, otherwise a new number starts with it.
class TypedRow {
 public:
  int32_t Add(int digit, int32_t rowCount) {
    int32_t row = (typed_ >= 0 ? typed_ * 10 : 0) + digit;
    if (row >= rowCount) row = digit;
    typed_ = row < rowCount ? row : -1;
    return typed_;
  }
  void Reset() { typed_ = -1; }

 private:
  int32_t typed_ = -1;
};

void MoveSelection(ComboList& list, KeyCode code, int32_t rowsPerColumn) {
  const int32_t last = list.count() - 1;
  if (last < 0) return;
  const int32_t at = list.selection();
  int32_t to = at;
  switch (code) {
    case KeyCode::kUp: to = at - 1; break;
    case KeyCode::kDown: to = at + 1; break;
    case KeyCode::kLeft: case KeyCode::kPageUp: to = at - rowsPerColumn; break;
    case KeyCode::kRight: case KeyCode::kPageDown: to = at + rowsPerColumn; break;
    case KeyCode::kHome: to = 0; break;
    case KeyCode::kEnd: to = last; break;
    default: return;
  }
  // A list without a selection starts at its first row, whatever the key.
  if (at < 0 && code != KeyCode::kEnd) to = 0;
  list.Select(std::clamp(to, int32_t{0}, last));
}

void Dispatch(HWND dialog, DLGPROC proc, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!dialog->ended) proc(dialog, message, wParam, lParam);
}

void DispatchPosted(HWND dialog, DLGPROC proc) {
  while (!dialog->ended && !dialog->posted.empty()) {
    const HWND__::Message m = dialog->posted.front();
    dialog->posted.pop_front();
    proc(dialog, m.message, m.wParam, m.lParam);
  }
}

// Draws the dialog at the console's present size. Returns the rows per column
// of the list that the keys move in, which the arrows step by.
int32_t DrawDialog(HWND dialog, DialogConsole& console, int32_t focus,
                   const ComboList* keyboardList) {
  const DialogTemplate& t = dialog->dialogTemplate;
  std::vector<const ComboList*> lists;
  for (const HWND__::List& l : dialog->lists) lists.push_back(&l.list);
  const ConsoleSize size = console.Size();
  const DialogView view{size.columns, size.rows, focus};
  console.Draw(RenderDialog(t, lists, view));
  return keyboardList ? LayoutList(t, *keyboardList, view).rowsPerColumn : 1;
}

INT_PTR RunModal(HWND dialog, DialogConsole& console, DLGPROC proc, LPARAM init) {
  proc(dialog, WM_INITDIALOG, 0, init);
  ComboList* keyboardList = dialog->lists.empty() ? nullptr : &dialog->lists.front().list;
  const DialogTemplate& t = dialog->dialogTemplate;
  const std::vector<int32_t> stops = TabStops(t);
  // As after WM_INITDIALOG returns TRUE: the first control with a tab stop.
  int32_t focus = stops.empty() ? -1 : stops.front();
  TypedRow typed;
  bool inputEnded = false;
  for (;;) {
    DispatchPosted(dialog, proc);
    if (dialog->ended) return dialog->result;

    const int32_t rowsPerColumn = DrawDialog(dialog, console, focus, keyboardList);
    const Key key = console.ReadKey();
    if (key.code != KeyCode::kDigit) typed.Reset();
    switch (key.code) {
      case KeyCode::kEnter:
        Dispatch(dialog, proc, WM_COMMAND,
                 MAKEWPARAM(static_cast<uint16_t>(EnterButtonId(t, focus)), kButtonClicked), 0);
        break;
      case KeyCode::kSpace:
        if (IsPushButtonId(t, focus)) {
          Dispatch(dialog, proc, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(focus), kButtonClicked), 0);
        }
        break;
      case KeyCode::kTab:
        focus = NextFocus(stops, focus, 1);
        break;
      case KeyCode::kBackTab:
        focus = NextFocus(stops, focus, -1);
        break;
      case KeyCode::kEscape:
        Dispatch(dialog, proc, WM_COMMAND, MAKEWPARAM(IDCANCEL, kButtonClicked), 0);
        break;
      case KeyCode::kClose:
        Dispatch(dialog, proc, WM_CLOSE, 0, 0);
        break;
      case KeyCode::kEndOfInput:
        // The input is gone: that asks to close the dialog once; a dialog
        // that still runs after that cannot be answered any more.
        if (inputEnded) return -1;
        inputEnded = true;
        Dispatch(dialog, proc, WM_CLOSE, 0, 0);
        break;
      case KeyCode::kDigit:
        if (keyboardList) {
          const int32_t row = typed.Add(key.digit, keyboardList->count());
          if (row >= 0) keyboardList->Select(row);
        }
        break;
      case KeyCode::kOther:
        break;
      default:
        // The dialog's one list takes the arrows wherever the focus is: there
        // is nothing else for them to move.
        if (keyboardList) MoveSelection(*keyboardList, key.code, rowsPerColumn);
        break;
    }
  }
}

}  // namespace

ScopedDialogConsole::ScopedDialogConsole(DialogConsole& console) : previous_(InstalledConsole) {
  InstalledConsole = &console;
}

ScopedDialogConsole::~ScopedDialogConsole() { InstalledConsole = previous_; }

}  // namespace orvane::win32compat

// The instance handle is not consulted: a POSIX module's templates are the
// ones linked into it (FindDialogTemplate).
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC proc, LPARAM init) {
  using namespace orvane::win32compat;
  try {
    if (proc == nullptr || !IS_INTRESOURCE(templateName)) return -1;
    const DialogTemplate* found =
        FindDialogTemplate(static_cast<int32_t>(reinterpret_cast<uintptr_t>(templateName)));
    if (found == nullptr) return -1;

    TerminalConsole terminal(STDIN_FILENO, STDOUT_FILENO);
    DialogConsole& console = InstalledConsole != nullptr ? *InstalledConsole : terminal;
    if (!console.Begin()) return -1;
    ConsoleLease lease(console);

    HWND__ dialog(*found);
    RunningDialog running(&dialog);
    return RunModal(&dialog, console, proc, init);
  } catch (...) {
    return -1;
  }
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!orvane::win32compat::IsRunning(dialog)) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!orvane::win32compat::IsRunning(dialog)) return 0;
  ComboList* list = dialog->ListWithId(controlId);
  return list != nullptr ? list->Handle(message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!orvane::win32compat::IsRunning(window)) return FALSE;
  try {
    window->posted.push_back({message, wParam, lParam});
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}
