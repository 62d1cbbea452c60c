// The POSIX dialog stand-in's default console: a terminal in raw mode on the
// alternate screen, read a key at a time.
#pragma once

#include <memory>

#include "win32compat/posix/dialog_console.h"

namespace orvane::win32compat {

class TerminalConsole final : public DialogConsole {
 public:
  // Uses the descriptors without owning them.
  TerminalConsole(int inputFd, int outputFd);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // False unless both descriptors are terminals and raw mode could be set;
  // then the terminal is as it was.
  bool Begin() override;
  // Leaves the alternate screen and restores the terminal's settings.
  void End() override;
  void Draw(const std::vector<std::string>& lines) override;
  // kEndOfInput when the input ends or fails.
  Key ReadKey() override;
  // From the terminal; 80 x 24 when it does not say.
  ConsoleSize Size() override;

 private:
  class RawMode;
  int inputFd_;
  int outputFd_;
  std::unique_ptr<RawMode> rawMode_;  // set between Begin and End
};

}  // namespace orvane::win32compat
