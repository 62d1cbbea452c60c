// What a DLL built with the static C++ and threads runtimes (as mingw-w64
// links ours) gives back when FreeLibrary unloads it. Windows only: on POSIX
// the runtimes are shared libraries that keep their own.
#pragma once

namespace orvane::platform {

// Frees the C++ runtime's exception pool and closes the calling thread's
// handles in the threads runtime. Call from DllMain at DLL_PROCESS_DETACH
// when FreeLibrary unloads the module (reserved null), never at process
// exit, where other code may still throw.
void ReleaseStaticRuntimesAtUnload();

}  // namespace orvane::platform
