// Where the fake encoder lives, and its load and unload, on POSIX.
#include <dlfcn.h>

#include <string>

#include "tests/plugin/fake_lame_enc.h"

namespace fake_lame {

std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  std::string path(info.dli_fname);
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace fake_lame

__attribute__((constructor)) static void FakeLameLoaded() { fake_lame::OnLoad(); }
__attribute__((destructor)) static void FakeLameUnloaded() { fake_lame::OnUnload(); }
