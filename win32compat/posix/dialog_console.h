// Where the POSIX dialog stand-in draws and reads keys: the terminal by
// default, a scripted console in tests.
#pragma once

#include <string>
#include <vector>

namespace orvane::win32compat {

enum class KeyCode {
  kUp, kDown, kLeft, kRight, kPageUp, kPageDown, kHome, kEnd,
  kDigit,       // Key::digit holds 0-9
  kTab,         // the next control with a tab stop
  kBackTab,     // the one before (Shift-Tab)
  kSpace,       // presses the focused button
  kEnter,       // the focused button, else the default one
  kEscape,      // Cancel
  kClose,       // the close box (Ctrl-C, Ctrl-D)
  kOther,       // any key the dialog ignores
  kEndOfInput,  // nothing more will come
};

struct Key {
  KeyCode code;
  int digit = 0;
};

struct ConsoleSize {
  int columns = 80;
  int rows = 24;
};

class DialogConsole {
 public:
  virtual ~DialogConsole() = default;

  // Takes the console for one dialog. False when there is none (no terminal);
  // then nothing was changed and End is not called.
  virtual bool Begin() = 0;
  // Gives back what Begin took; called once after each successful Begin.
  virtual void End() = 0;
  // Shows the dialog's screen, replacing the one shown before.
  virtual void Draw(const std::vector<std::string>& lines) = 0;
  // Waits for the next key.
  virtual Key ReadKey() = 0;
  // The console's size now, for the next Draw.
  virtual ConsoleSize Size() { return {}; }
};

// Sends the stand-in's dialogs to console for its lifetime instead of the
// terminal (tests only; not thread-safe). Nests.
class ScopedDialogConsole {
 public:
  explicit ScopedDialogConsole(DialogConsole& console);
  ~ScopedDialogConsole();
  ScopedDialogConsole(const ScopedDialogConsole&) = delete;
  ScopedDialogConsole& operator=(const ScopedDialogConsole&) = delete;

 private:
  DialogConsole* previous_;
};

}  // namespace orvane::win32compat
