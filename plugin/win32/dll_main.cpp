// The DLL's entry point: no per-thread notifications; at unload, what the
// static runtimes took at load goes back.
#include "platform/win32/module_unload.h"
#include "win32compat/types.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // Only on FreeLibrary: at process exit other code may still throw, and the
  // process's handles go with it.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    orvane::platform::ReleaseStaticRuntimesAtUnload();
  }
  return TRUE;
}
