// Loading a shared library at run time (LoadLibraryA / dlopen).
#pragma once

namespace orvane::platform {

using ModuleHandle = void*;

// The encoder library's file name on this platform.
extern const char kEncoderLibraryName[];

// Loads fileName from the folder of the module that holds this code first,
// then through the platform's normal search. Null when neither works.
ModuleHandle LoadModuleBesideSelf(const char* fileName);
// Loads the encoder library fileName as a run does. Null when it cannot.
// Windows: by its plain name through the system's normal DLL search (the
// player's folder, the system folders, PATH), where a player's setup puts
// lame_enc.dll. POSIX: beside the module that holds this code first, then the
// plain name (see posix/module.cpp).
ModuleHandle LoadEncoderLibrary(const char* fileName);
// The address of an exported symbol, or null.
void* ModuleSymbol(ModuleHandle module, const char* name);
// Drops one reference; null is ignored.
void UnloadModule(ModuleHandle module);

}  // namespace orvane::platform
