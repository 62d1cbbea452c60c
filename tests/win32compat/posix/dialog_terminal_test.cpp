// The stand-in on a real terminal: a child process runs a dialog on a new
// pseudo-terminal while the test types at it, as a user would.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "plugin/resources/resource_ids.h"
#include "win32compat/dialog.h"

namespace orvane::test_support {
namespace {

constexpr int kSettingsChanged = 99;
constexpr int kDialogFailed = 98;

// Three rows, row 1 selected; OK ends with 10 + the selection, Cancel with
// 50, the close box with 60.
INT_PTR CALLBACK TerminalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* row : {"first row", "second row", "third row"}) {
        SendDlgItemMessageA(dialog, IDC_QUALITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
      }
      SendDlgItemMessageA(dialog, IDC_QUALITY, CB_SETCURSEL, 1, 0);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 10 + SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0));
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 50);
      }
      return 1;
    case WM_CLOSE:
      EndDialog(dialog, 60);
      return 1;
    default:
      return 0;
  }
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The child's whole life: the dialog on its terminal, then the exit status
// tells the result, or that the terminal was left changed.
[[noreturn]] void ChildMain() {
  termios before{};
  ::tcgetattr(STDIN_FILENO, &before);
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, TerminalProc, 0);
  termios after{};
  ::tcgetattr(STDIN_FILENO, &after);
  if (!SameSettings(before, after)) ::_exit(kSettingsChanged);
  ::_exit(result < 0 ? kDialogFailed : static_cast<int>(result));
}

class DialogTerminal : public ::testing::Test {
 protected:
  ~DialogTerminal() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Starts the child and waits for its first picture, so that no key is
  // typed before the terminal is in raw mode.
  void Start() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) ChildMain();
    ASSERT_TRUE(ReadUntil("< OK >")) << output_;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads the child's output until it holds text, the terminal closes, or
  // ten seconds pass.
  bool ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // EIO once the child has closed its side
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // The child's exit status, or -1 when it did not exit by itself.
  int Finish() {
    ReadUntil("\x1b[?1049l");
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(50 * 1000);
    }
    return -1;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

TEST_F(DialogTerminal, ArrowAndEnterChooseARow) {
  Start();
  Type("\x1b[B");
  ASSERT_TRUE(ReadUntil(">  2 third row")) << output_;
  Type("\r");
  EXPECT_EQ(Finish(), 12);
  EXPECT_NE(output_.find("\x1b[?1049h"), std::string::npos);  // drew on the alternate screen
  EXPECT_NE(output_.find("\x1b[?25h\x1b[?1049l"), std::string::npos);  // and gave it back
}

TEST_F(DialogTerminal, KeysOnARealTerminal) {
  struct Row {
    const char* keys;
    int result;
    const char* why;
  };
  const Row cases[] = {
      {"\x1b", 50, "a lone Escape, told apart by the pause after it"},
      {"\x03", 60, "Ctrl-C is the close box, not a signal"},
      {"\x1bOA\r", 10, "Up in application cursor mode"},
      {"2\r", 12, "a typed row number"},
      {"\x1b[6~\r", 12, "Page Down stops at the last row"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    output_.clear();
    Start();
    Type(c.keys);
    EXPECT_EQ(Finish(), c.result);
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace
}  // namespace orvane::test_support
