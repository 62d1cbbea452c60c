/*
 * Drives a terminal as the dialog console. Begin puts the input into raw mode through RawMode and
 * writes the screen switch to the output. Draw repaints from the top each time, and ReadKey passes
 * input bytes through a poll-based source to ReadTerminalKey. End, which the destructor also
 * calls, does nothing unless Begin succeeded.
 */
#include "win32compat/posix/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "win32compat/posix/terminal_keys.h"

namespace orvane::win32compat {
namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, no cursor
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

// Writes all of text; a terminal that stops taking output only loses the picture.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried; a zero-length or failed write gives up quietly.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

class FdByteSource final : public ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}

  int NextByte(int timeoutMs) override {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // A negative timeoutMs makes poll wait with no limit.
      const int ready = ::poll(&p, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return kEnd;
      // The timeout lets ReadEscape tell a lone ESC from the start of a sequence.
      if (ready == 0) return kTimedOut;
      unsigned char byte = 0;
      const ssize_t n = ::read(fd_, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      // A read of zero bytes is the end of the input.
      if (n <= 0) return kEnd;
      return byte;
    }
  }

 private:
  int fd_;
};

}  // namespace

// Raw input (no line editing, echo or signal keys, so that Ctrl-C reaches the
// dialog as the close box) for its lifetime; the saved settings come back on
// every way out.
class TerminalConsole::RawMode {
 public:
  static std::unique_ptr<RawMode> Enter(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return nullptr;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // read returns after one byte; waiting limits come from poll, not from the terminal.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH also discards input typed before the switch.
    if (::tcsetattr(fd, TCSAFLUSH, &raw) != 0) return nullptr;
    return std::unique_ptr<RawMode>(new RawMode(fd, saved));
  }
  ~RawMode() { ::tcsetattr(fd_, TCSAFLUSH, &saved_); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  int fd_;
  termios saved_;
};

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {}

TerminalConsole::~TerminalConsole() { End(); }

bool TerminalConsole::Begin() {
  // A second Begin while raw mode is active returns false.
  if (rawMode_ || !::isatty(inputFd_) || !::isatty(outputFd_)) return false;
  rawMode_ = RawMode::Enter(inputFd_);
  if (!rawMode_) return false;
  WriteAll(outputFd_, kEnterScreen);
  return true;
}

void TerminalConsole::End() {
  if (!rawMode_) return;
  // The screen is switched back while raw mode still holds, and then the saved settings are
  // restored.
  WriteAll(outputFd_, kLeaveScreen);
  rawMode_.reset();
}

void TerminalConsole::Draw(const std::vector<std::string>& lines) {
  std::string frame = "\x1b[H";
  for (const std::string& line : lines) frame += line + "\x1b[K\r\n";
  frame += "\x1b[J";
  WriteAll(outputFd_, frame);
}

ConsoleSize TerminalConsole::Size() {
  winsize size{};
  // A failed query or a zero dimension gives a default ConsoleSize.
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

Key TerminalConsole::ReadKey() {
  // A new source for each key keeps no state, so no bytes are held between calls.
  FdByteSource bytes(inputFd_);
  return ReadTerminalKey(bytes);
}

}  // namespace orvane::win32compat
