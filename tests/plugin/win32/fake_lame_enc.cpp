// Where the fake encoder lives, and its load and unload, on Windows.
#include <string>

#include "platform/win32/module_unload.h"
#include "tests/plugin/fake_lame_enc.h"
#include "win32compat/types.h"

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

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    fake_lame::self = instance;
    fake_lame::OnLoad();
  } else if (reason == DLL_PROCESS_DETACH) {
    fake_lame::OnUnload();
    // Only when unloaded by FreeLibrary: the plug-in loads this library at
    // every run, and a test of many runs must not see a leak of the
    // stand-in's making; at process exit other code may still throw.
    if (reserved == nullptr) orvane::platform::ReleaseStaticRuntimesAtUnload();
  }
  return TRUE;
}
