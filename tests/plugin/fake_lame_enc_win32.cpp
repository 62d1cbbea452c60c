// Where the fake encoder lives, and its load and unload, on Windows.
#include <pthread.h>

#include <string>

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

// Frees the exception pool that the static libstdc++ allocates at load and
// keeps otherwise: the plug-in loads this library at every run, and a test
// of many runs must not see a leak of the stand-in's making.
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

// And the two handles of the loading thread's record in the static
// winpthreads, which the 32-bit runtime makes while the library loads and
// never closes (the plug-in's own entry point says more).
namespace {
void CloseThreadRecordHandles() {
  if (void* event = pthread_getevent()) CloseHandle(event);
  if (void* thread = pthread_gethandle(pthread_self())) CloseHandle(thread);
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    fake_lame::self = instance;
    fake_lame::OnLoad();
  } else if (reason == DLL_PROCESS_DETACH) {
    fake_lame::OnUnload();
    // Only when unloaded by FreeLibrary: at process exit other code may
    // still throw.
    if (reserved == nullptr) {
      __gnu_cxx::__freeres();
      CloseThreadRecordHandles();
    }
  }
  return TRUE;
}
