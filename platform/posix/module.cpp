// Run-time loading on POSIX: dlopen, dlsym, dlclose.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/module.h"

namespace orvane::platform {
namespace {

// The folder of the shared object (or program) that holds this code, as an
// absolute path with its trailing slash; empty when it cannot be had. Filled
// once, while the module loads: dladdr gives the name the module was loaded
// by, which may be relative to the folder that was current then, and a host
// may change folder later, after which that name leads elsewhere.
char ownFolder[PATH_MAX + 1] = {};

void ResolveOwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ResolveOwnFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return;
  }
  // A name without a folder (a program found on the PATH) says nothing of
  // where the file is.
  if (std::strchr(info.dli_fname, '/') == nullptr) return;
  char resolved[PATH_MAX] = {};
  if (realpath(info.dli_fname, resolved) == nullptr) return;
  const char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return;
  const size_t length = static_cast<size_t>(slash - resolved) + 1;
  std::memcpy(ownFolder, resolved, length);
  ownFolder[length] = 0;
}

// Runs as the module loads, before the host can change folder.
__attribute__((constructor)) void ResolveOwnFolderAtLoad() { ResolveOwnFolder(); }

}  // namespace

const char kEncoderLibraryName[] = "liblame_enc.so";

ModuleHandle LoadModuleBesideSelf(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return nullptr;
  if (ownFolder[0] == '/') {
    const std::string path = std::string(ownFolder) + fileName;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  // Else the name as given: for a plain name, the system's library search,
  // which never looks in the current folder.
  return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

// Beside the plug-in first: no standard library folder holds our
// liblame_enc.so (it is installed with the plug-in, in lib/orvane/), and
// dlopen's plain-name search never looks in the plug-in's own folder.
ModuleHandle LoadEncoderLibrary(const char* fileName) { return LoadModuleBesideSelf(fileName); }

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

}  // namespace orvane::platform
