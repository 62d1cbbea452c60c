// A program's command-line arguments as UTF-8 texts.
#pragma once

#include <string>
#include <vector>

namespace orvane::platform {

// The arguments, program name first, each as UTF-8. On Windows they are taken
// from the UTF-16 command line (argv there holds ANSI text, which loses every
// character the code page lacks); on POSIX argv is used as given, UTF-8 by
// convention. Throws std::bad_alloc.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace orvane::platform
