// Run-time loading on POSIX: dlopen, dlsym, dlclose.
#include <dlfcn.h>

#include <string>

#include "platform/module.h"

namespace orvane::platform {
namespace {

// The folder of the shared object (or program) that holds this code, with its
// trailing slash; empty when dladdr gives no folder.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  std::string folder(info.dli_fname);
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return std::string();
  folder.resize(slash + 1);
  return folder;
}

}  // namespace

const char kEncoderLibraryName[] = "liblame_enc.so";

ModuleHandle LoadModuleBesideSelf(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return nullptr;
  const std::string folder = OwnFolder();
  if (!folder.empty()) {
    if (void* module = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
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
