// Command-line arguments on POSIX: argv's bytes are the text.
#include "platform/args.h"

namespace orvane::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace orvane::platform
