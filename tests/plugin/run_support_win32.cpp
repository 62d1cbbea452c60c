#include <string>

#include "platform/win32_types.h"
#include "tests/plugin/run_support.h"

namespace orvane::test {

std::filesystem::path ExecutableFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : handle_(LoadLibraryW(file.wstring().c_str())) {}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void UseStoreIn(const std::filesystem::path&) {}

void ClearStore() { RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvane"); }

bool MakeFullDiskFile(const std::filesystem::path&) { return false; }

}  // namespace orvane::test
