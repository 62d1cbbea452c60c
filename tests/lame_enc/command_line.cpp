/*
 * Helpers for tests that call command-line tools: ShellQuote quotes a path for /bin/sh, and
 * RunCommand runs a command through std::system.
 */
#include "tests/lame_enc/command_line.h"

#include <sys/wait.h>

#include <cstdlib>

namespace orvane::test_support {

std::string ShellQuote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) {
    if (c == '\'') {
      // Close the quote, add an escaped quote, then reopen: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace orvane::test_support
