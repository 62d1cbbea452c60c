// The DLL's entry point: no per-thread notifications, nothing else to set up.
#include "platform/win32_types.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  static_cast<void>(reserved);
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
