// orvane-tags: look at, set and strip the tags at the end of a file.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "apps/tags_tool/program/tool.h"
#include "platform/args.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  int status;
  // RunTagsTool gathers all its output in out and err, so an exception, reported as running out of
  // memory, leaves nothing half printed.
  try {
    status = orvane::tags_tool::RunTagsTool(orvane::platform::Utf8Arguments(argc, argv), &out, &err);
  } catch (const std::exception&) {
    std::fputs("orvane-tags: out of memory\n", stderr);
    return orvane::tags_tool::kExitFailed;
  }
  // Standard output is written in full before any message; a short write or a failed flush turns
  // even a successful run into status 1.
  if (!out.empty() &&
      (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)) {
    std::fputs("orvane-tags: cannot write to standard output\n", stderr);
    return orvane::tags_tool::kExitFailed;
  }
  if (!err.empty()) std::fputs(err.c_str(), stderr);
  return status;
}
