// Running Debian's lame and mpg123 from the Linux tests, as independent
// references for the library's output.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::test_support {

// path in single quotes for /bin/sh, its own single quotes escaped.
std::string ShellQuote(const std::filesystem::path& path);

// Runs command through /bin/sh; its exit status, or -1 when it did not exit.
int RunCommand(const std::string& command);

}  // namespace orvane::test_support
