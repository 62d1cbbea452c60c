// The DLL's entry point: no per-thread notifications; at unload, the C++
// runtime's own pool goes back.
#include "win32compat/types.h"

// The static libstdc++ (mingw-w64 links it into the DLL) allocates its
// exception pool when the DLL loads and never frees it; a host that loads
// the plug-in per track would lose it at every unload.
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // Only on FreeLibrary: at process exit other code may still throw.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
