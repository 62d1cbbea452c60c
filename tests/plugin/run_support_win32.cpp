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

const bool kEncoderLoadedBesidePlugIn = false;

void UseEncoderFolder(const std::filesystem::path& folder) {
  SetDllDirectoryW(folder.empty() ? nullptr : folder.wstring().c_str());
}

void UseStoreIn(const std::filesystem::path&) {}

void ClearStore() { RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvane"); }

std::optional<std::string> FullDiskBase(const std::filesystem::path&) {
  // wine hands writes through to /dev/full behind the link that the build made;
  // nothing under Windows itself can make one.
  const std::filesystem::path base = ExecutableFolder() / "full-disk";
  const std::wstring link = base.wstring() + L".mp3";
  // Opened, not looked up: wine reports no attributes for a device.
  const HANDLE file = CreateFileW(link.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  CloseHandle(file);
  return base.string();
}

}  // namespace orvane::test
