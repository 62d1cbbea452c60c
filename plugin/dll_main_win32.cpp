// The DLL's entry point: no per-thread notifications; at unload, the C++
// runtime's own pool and the threads runtime's handles go back.
#include <pthread.h>

#include "win32compat/types.h"

// The static libstdc++ (mingw-w64 links it into the DLL) allocates its
// exception pool when the DLL loads and never frees it; a host that loads
// the plug-in per track would lose it at every unload.
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

namespace {

// The static winpthreads gives a thread that takes one of its locks a record
// holding two handles (an event and a duplicate of the thread's own handle)
// and never closes them for a thread that lives on. The 32-bit runtime takes
// such a lock while the DLL loads (to register its unwind tables), so without
// this every load and unload would cost the host two handles. Only the
// calling thread's record can be reached.
void CloseThreadRecordHandles() {
  if (void* event = pthread_getevent()) CloseHandle(event);
  if (void* thread = pthread_gethandle(pthread_self())) CloseHandle(thread);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // Only on FreeLibrary: at process exit other code may still throw, and the
  // process's handles go with it.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    __gnu_cxx::__freeres();
    CloseThreadRecordHandles();
  }
  return TRUE;
}
