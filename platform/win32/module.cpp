// Run-time loading on Windows: LoadLibraryA, GetProcAddress, FreeLibrary.
#include <string>

#include "platform/module.h"
#include <windows.h>

namespace orvane::platform {
namespace {

// The folder of the module that holds this code (the plug-in DLL, or a test
// program), with its trailing separator; empty when it cannot be had.
std::string OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OwnFolder), &self)) {
    return std::string();
  }
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH + 1);
  // A length that fills the buffer means the path was cut: do not guess.
  if (length == 0 || length > MAX_PATH) return std::string();
  std::string folder(path, length);
  const size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  folder.resize(slash + 1);
  return folder;
}

}  // namespace

const char kEncoderLibraryName[] = "lame_enc.dll";

ModuleHandle LoadModuleBesideSelf(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return nullptr;
  const std::string folder = OwnFolder();
  if (!folder.empty()) {
    if (HMODULE module = LoadLibraryA((folder + fileName).c_str())) return module;
  }
  return LoadLibraryA(fileName);
}

ModuleHandle LoadEncoderLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return nullptr;
  return LoadLibraryA(fileName);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace orvane::platform
