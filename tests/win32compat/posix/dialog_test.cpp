// The POSIX dialog manager stand-in: the modal loop, the messages it sends for
// keys, posted messages, the list behind SendDlgItemMessageA, and its failures.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "plugin/resources/resource_ids.h"
#include "tests/support/posix/dialog_scripted_console.h"
#include "win32compat/dialog.h"

namespace orvane::test_support {
namespace {

// One procedure call as RecordingProc received it, kept so that tests can check the order and the
// arguments of the messages.
struct Call {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the test procedure records, and what it does per message.
struct Recorder {
  std::vector<Call> calls;
  // The reply to each message; when empty, the procedure answers 0 to everything.
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> behaviour;
};
// RecordingProc is a plain function pointer with no context, so it reaches the fixture's recorder
// through this global, set for the life of each fixture.
Recorder* g_recorder = nullptr;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  g_recorder->calls.push_back({message, wParam, lParam});
  // The call is recorded before behaviour runs, so it is logged even when behaviour throws, as in
  // the throwing test.
  return g_recorder->behaviour ? g_recorder->behaviour(dialog, message, wParam, lParam) : 0;
}

constexpr WPARAM kOkCommand = IDOK;          // id in the low word, BN_CLICKED (0) above
constexpr WPARAM kCancelCommand = IDCANCEL;

class DialogStandIn : public ::testing::Test {
 protected:
  DialogStandIn() { g_recorder = &recorder_; }
  ~DialogStandIn() override { g_recorder = nullptr; }

  INT_PTR Run(ScriptedConsole& console, LPARAM init = 0) {
    // The scoped console is in place for this call only, so DialogBoxParamA reads its keys from
    // the script and hands its pictures to it.
    win32compat::ScopedDialogConsole scoped(console);
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, RecordingProc, init);
  }

  // A procedure that fills the quality list with rows "quality row 0" to
  // "quality row 27" (about as wide as the real ones: an 80-column console
  // shows three columns of ten), selects initial, and on OK records the
  // selection and ends with 0.
  void FillAndReport(int32_t initial) {
    recorder_.behaviour = [this, initial](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        for (int row = 0; row < 28; ++row) {
          const std::string text = "quality row " + std::to_string(row);
          SendDlgItemMessageA(dialog, IDC_QUALITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // An initial of -1 becomes an all-ones WPARAM, which CB_SETCURSEL takes as clearing, so
        // the dialog starts with no selection.
        SendDlgItemMessageA(dialog, IDC_QUALITY, CB_SETCURSEL, static_cast<WPARAM>(initial), 0);
        return 1;
      }
      if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // The selection is read when OK arrives, so reported_ holds the effect of every key before
        // Enter.
        reported_ = SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0);
        EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    };
  }

  Recorder recorder_;
  // -100 is no value the list returns, so a test can tell when OK was never handled.
  LRESULT reported_ = -100;
};

TEST_F(DialogStandIn, UnknownTemplateOrNoProcedureFailsWithoutCallingIt) {
  ScriptedConsole console({K(KeyCode::kEnter)});
  win32compat::ScopedDialogConsole scoped(console);
  // Id 100 names no template, so the call fails.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, "CONFIG", nullptr, RecordingProc, 0), -1);  // named templates: none
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, nullptr, 0), -1);
  EXPECT_TRUE(recorder_.calls.empty());
  // begins stays 0: these failures are found before the console is taken.
  EXPECT_EQ(console.begins, 0);
}

TEST_F(DialogStandIn, NoConsoleFailsWithoutCallingTheProcedure) {
  // A console reported as unavailable fails the call before WM_INITDIALOG; its one key stays
  // unread and the console is never ended.
  ScriptedConsole console({K(KeyCode::kEnter)}, /*available=*/false);
  EXPECT_EQ(Run(console), -1);
  EXPECT_TRUE(recorder_.calls.empty());
  EXPECT_EQ(console.ends, 0);
  EXPECT_EQ(console.keysLeft(), 1u);
}

TEST_F(DialogStandIn, NoTerminalFailsWithoutCallingTheProcedure) {
  // The default console is the terminal on stdin and stdout; /dev/null is none.
  const int savedIn = ::dup(STDIN_FILENO);
  const int devNull = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(savedIn, 0);
  ASSERT_GE(devNull, 0);
  ::dup2(devNull, STDIN_FILENO);
  // With stdin on /dev/null and no scripted console in place, the default console finds no
  // terminal and the call fails with -1.
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, RecordingProc, 0);
  ::dup2(savedIn, STDIN_FILENO);
  ::close(savedIn);
  ::close(devNull);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(DialogStandIn, InitDialogComesFirstWithTheInitValue) {
  recorder_.behaviour = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND) EndDialog(dialog, 0);
    return 0;
  };
  ScriptedConsole console({K(KeyCode::kEnter)});
  // Enter sends one WM_COMMAND, on which the procedure ends with 0, so exactly two calls are
  // recorded.
  EXPECT_EQ(Run(console, 1234), 0);
  ASSERT_EQ(recorder_.calls.size(), 2u);
  EXPECT_EQ(recorder_.calls[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(recorder_.calls[0].lParam, 1234);
  EXPECT_EQ(console.begins, 1);
  EXPECT_EQ(console.ends, 1);
}

TEST_F(DialogStandIn, KeysBecomeCommands) {
  struct Row {
    Key key;
    UINT message;
    WPARAM wParam;
    const char* why;
  };
  const Row cases[] = {
      {K(KeyCode::kEnter), WM_COMMAND, kOkCommand, "the template's default button is OK"},
      {K(KeyCode::kEscape), WM_COMMAND, kCancelCommand, "Escape cancels"},
      {K(KeyCode::kClose), WM_CLOSE, 0, "Ctrl-C or Ctrl-D: as the close box"},
      {K(KeyCode::kEndOfInput), WM_CLOSE, 0, "input gone: as the close box"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    recorder_.calls.clear();
    recorder_.behaviour = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message != WM_INITDIALOG) EndDialog(dialog, 7);
      return 1;
    };
    // Each script starts with kOther to show that it sends nothing: the second recorded call is
    // the one for the key under test.
    ScriptedConsole console({K(KeyCode::kOther), c.key});
    EXPECT_EQ(Run(console), 7);
    ASSERT_EQ(recorder_.calls.size(), 2u);  // kOther sends nothing
    EXPECT_EQ(recorder_.calls[1].message, c.message);
    EXPECT_EQ(recorder_.calls[1].wParam, c.wParam);
    EXPECT_EQ(recorder_.calls[1].lParam, 0);
    EXPECT_EQ(console.ends, 1);
  }
}

TEST_F(DialogStandIn, EndDialogDuringInitEndsBeforeAnyKeyOrDrawing) {
  recorder_.behaviour = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // dropped: the dialog has ended
      EndDialog(dialog, 42);
    }
    return 1;
  };
  ScriptedConsole console({K(KeyCode::kEnter)});
  EXPECT_EQ(Run(console), 42);
  EXPECT_EQ(recorder_.calls.size(), 1u);
  // Ending inside WM_INITDIALOG returns before the first picture is drawn and before any key is
  // read, yet the console is still ended.
  EXPECT_TRUE(console.frames.empty());
  EXPECT_EQ(console.reads, 0);
  EXPECT_EQ(console.ends, 1);
}

TEST_F(DialogStandIn, PostedMessagesArriveBeforeTheNextKey) {
  recorder_.behaviour = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_CLOSE) {
      // While the dialog runs, PostMessageA succeeds; the posted WM_COMMAND arrives after the
      // WM_CLOSE handler returns and before the next key is read.
      EXPECT_TRUE(PostMessageA(dialog, WM_COMMAND, IDCANCEL, 99));
      return 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 3);
    return 1;
  };
  ScriptedConsole console({K(KeyCode::kClose), K(KeyCode::kEnter)});
  EXPECT_EQ(Run(console), 3);
  ASSERT_EQ(recorder_.calls.size(), 3u);
  EXPECT_EQ(recorder_.calls[1].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(recorder_.calls[2].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(recorder_.calls[2].wParam, kCancelCommand);
  EXPECT_EQ(recorder_.calls[2].lParam, 99);
  EXPECT_EQ(console.keysLeft(), 1u);  // Enter was never read
}

TEST_F(DialogStandIn, DialogThatIgnoresTheEndOfInputGivesUp) {
  // With no keys the console reports the end of input, which becomes WM_CLOSE; the procedure
  // ignores it, so after a second read the loop gives up with -1.
  ScriptedConsole console({});  // the procedure ends nothing
  EXPECT_EQ(Run(console), -1);
  EXPECT_EQ(console.reads, 2);
  EXPECT_EQ(console.ends, 1);
}

TEST_F(DialogStandIn, ProcedureThatThrowsFailsTheCallAndGivesTheConsoleBack) {
  recorder_.behaviour = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    // The exception does not leave DialogBoxParamA: the call returns -1, and the console is still
    // ended once.
    if (message == WM_COMMAND) throw std::runtime_error("procedure failed");
    return 1;
  };
  ScriptedConsole console({K(KeyCode::kEnter)});
  EXPECT_EQ(Run(console), -1);
  EXPECT_EQ(console.ends, 1);
}

TEST_F(DialogStandIn, KeysMoveTheSelection) {
  struct Row {
    int32_t initial;
    std::vector<win32compat::Key> keys;
    LRESULT selected;
    const char* why;
  };
  // On the default console the rows stand in columns of ten, so Right and Left move by 10 and stop
  // at the last or first row: 25 + 10 becomes 27, 5 - 10 becomes 0. Digits build a row number, and
  // a digit that would make no row starts a new one: 3 then 0 gives 30, so row 0.
  const Row cases[] = {
      {25, {K(KeyCode::kDown)}, 26, "Down: the next row"},
      {27, {K(KeyCode::kDown)}, 27, "stays on the last row"},
      {0, {K(KeyCode::kUp)}, 0, "stays on the first row"},
      {9, {K(KeyCode::kUp), K(KeyCode::kUp)}, 7, "Up twice"},
      {-1, {K(KeyCode::kUp)}, 0, "no selection: moving starts at the first row"},
      {-1, {K(KeyCode::kDown)}, 0, "no selection, Down: the first row"},
      {-1, {K(KeyCode::kEnd)}, 27, "no selection, End: the last row"},
      {-1, {}, CB_ERR, "no selection, no key: still none"},
      {5, {K(KeyCode::kRight)}, 15, "Right: the next column"},
      {25, {K(KeyCode::kRight)}, 27, "past the last column: the last row"},
      {5, {K(KeyCode::kLeft)}, 0, "Left from the first column: the first row"},
      {19, {K(KeyCode::kPageUp)}, 9, "Page Up"},
      {9, {K(KeyCode::kPageDown)}, 19, "Page Down"},
      {9, {K(KeyCode::kHome)}, 0, "Home"},
      {9, {K(KeyCode::kEnd)}, 27, "End"},
      {9, {K(KeyCode::kOther)}, 9, "another key moves nothing"},
      {0, {Digit(2), Digit(5)}, 25, "two digits: a row number"},
      {0, {Digit(9)}, 9, "one digit"},
      {0, {Digit(0), Digit(9)}, 9, "a leading zero"},
      {0, {Digit(3), Digit(0)}, 0, "30 is no row: the 0 starts a new number"},
      {0, {Digit(1), Digit(2), Digit(3)}, 3, "123 is no row: the 3 starts a new number"},
      {0, {Digit(2), K(KeyCode::kOther), Digit(5)}, 5, "another key ends the number"},
      {0, {Digit(2), K(KeyCode::kDown)}, 3, "a digit, then Down"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    FillAndReport(c.initial);
    std::vector<win32compat::Key> keys = c.keys;
    // Enter ends each script on OK, which reports the selection the keys before it left.
    keys.push_back(K(KeyCode::kEnter));
    ScriptedConsole console(keys);
    EXPECT_EQ(Run(console), 0);
    EXPECT_EQ(reported_, c.selected);
    // One picture after WM_INITDIALOG and one after each key but the last.
    EXPECT_EQ(console.frames.size(), keys.size());
  }
}

TEST_F(DialogStandIn, TabMovesTheFocusAndEnterOrSpacePressesTheFocusedButton) {
  // Tab order: OK, Cancel, the list, and round again; the focus starts on OK.
  struct Row {
    std::vector<win32compat::Key> keys;
    WPARAM command;  // the button pressed
    const char* why;
  };
  // keysLeft of 0 shows that the command came on the last key of each script, with no key to
  // spare.
  const Row cases[] = {
      {{K(KeyCode::kEnter)}, kOkCommand, "Enter on OK"},
      {{K(KeyCode::kTab), K(KeyCode::kEnter)}, kCancelCommand, "Enter on Cancel"},
      {{K(KeyCode::kTab), K(KeyCode::kSpace)}, kCancelCommand, "Space on Cancel"},
      {{K(KeyCode::kTab), K(KeyCode::kTab), K(KeyCode::kEnter)}, kOkCommand,
       "Enter on the list: the default"},
      {{K(KeyCode::kTab), K(KeyCode::kTab), K(KeyCode::kTab), K(KeyCode::kEnter)}, kOkCommand,
       "Tab round to OK again"},
      {{K(KeyCode::kBackTab), K(KeyCode::kBackTab), K(KeyCode::kEnter)}, kCancelCommand,
       "Shift-Tab goes backwards"},
      {{K(KeyCode::kSpace)}, kOkCommand, "Space on OK"},
      {{K(KeyCode::kTab), K(KeyCode::kTab), K(KeyCode::kSpace), K(KeyCode::kEscape)}, kCancelCommand,
       "Space on the list presses nothing; Escape is still Cancel"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    recorder_.calls.clear();
    recorder_.behaviour = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_COMMAND) EndDialog(dialog, 0);
      return 1;
    };
    ScriptedConsole console(c.keys);
    EXPECT_EQ(Run(console), 0);
    // Two calls, WM_INITDIALOG and the one command: Tab, Shift-Tab and Space on the list send
    // nothing.
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[1].wParam, c.command);
    EXPECT_EQ(console.keysLeft(), 0u);
  }
}

TEST_F(DialogStandIn, EveryPictureFitsTheConsolesSize) {
  FillAndReport(0);
  // Down to the last row: the list scrolls, Right jumps a column of 14.
  std::vector<win32compat::Key> keys(13, K(KeyCode::kDown));
  keys.push_back(K(KeyCode::kRight));
  keys.push_back(K(KeyCode::kEnter));
  // A 60 by 24 console gives two columns of 14 rows, so 13 Downs reach row 13 and Right adds 14 to
  // reach row 27.
  ScriptedConsole console(keys, true, win32compat::ConsoleSize{60, 24});
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(reported_, 27);
  for (const auto& frame : console.frames) {
    // Each picture keeps to one line and one column short of the console: at most 23 lines of at
    // most 59 characters.
    EXPECT_LE(frame.size(), 23u);
    for (const std::string& line : frame) EXPECT_LE(line.size(), 59u) << line;
  }
}

TEST_F(DialogStandIn, MessagesToWindowsThatAreNotRunningDialogs) {
  HWND stale = nullptr;
  recorder_.behaviour = [&stale](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return 0;
    stale = dialog;
    // Id 4242 names no control of the template, so the message is answered with 0.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 4242, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDOK, CB_GETCOUNT, 0, 0), 0);  // a button, not a list
    EndDialog(dialog, 0);
    return 1;
  };
  ScriptedConsole console({});
  EXPECT_EQ(Run(console), 0);
  ASSERT_NE(stale, nullptr);
  // Once the dialog has returned, its handle names no running dialog: EndDialog and PostMessageA
  // fail and list messages are answered with 0.
  EXPECT_EQ(EndDialog(stale, 1), FALSE);
  EXPECT_EQ(PostMessageA(stale, WM_CLOSE, 0, 0), FALSE);
  EXPECT_EQ(SendDlgItemMessageA(stale, IDC_QUALITY, CB_GETCOUNT, 0, 0), 0);
  // A null handle fails the same way.
  EXPECT_EQ(EndDialog(nullptr, 1), FALSE);
}

}  // namespace
}  // namespace orvane::test_support
