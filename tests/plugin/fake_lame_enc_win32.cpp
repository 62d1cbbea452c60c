// Where the fake encoder lives, and its load and unload, on Windows.
#include <string>

#include "platform/win32_types.h"
#include "tests/plugin/fake_lame_enc.h"

namespace fake_lame {
namespace {
HMODULE self = nullptr;
}  // namespace

std::string OwnFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

}  // namespace fake_lame

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    fake_lame::self = instance;
    fake_lame::OnLoad();
  } else if (reason == DLL_PROCESS_DETACH) {
    fake_lame::OnUnload();
  }
  return TRUE;
}
