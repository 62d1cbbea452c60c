// The static runtimes' leftovers at a DLL's unload. A host loads the plug-in
// (and the plug-in the encoder) once per track: whatever a load takes and the
// unload keeps is lost every time.
#include "platform/win32/module_unload.h"

#include <pthread.h>
#include <windows.h>

// The static libstdc++ allocates its exception pool when the module loads and
// never frees it.
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

namespace orvane::platform {
namespace {

// The static winpthreads gives a thread that takes one of its locks a record
// holding two handles (an event and a duplicate of the thread's own handle)
// and never closes them for a thread that lives on. The 32-bit runtime takes
// such a lock while the DLL loads (to register its unwind tables). Only the
// calling thread's record can be reached.
void CloseThreadRecordHandles() {
  if (void* event = pthread_getevent()) CloseHandle(event);
  if (void* thread = pthread_gethandle(pthread_self())) CloseHandle(thread);
}

}  // namespace

void ReleaseStaticRuntimesAtUnload() {
  __gnu_cxx::__freeres();
  CloseThreadRecordHandles();
}

}  // namespace orvane::platform
