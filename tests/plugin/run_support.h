// What the plug-in tests need from the system, one file per platform.
#pragma once

#include <filesystem>
#include <memory>

namespace orvane::test {

// The folder of the running test program.
std::filesystem::path ExecutableFolder();

// A library loaded from a full path, released when destroyed.
class LoadedLibrary {
 public:
  // Empty when the file does not load.
  explicit LoadedLibrary(const std::filesystem::path& file);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The address of an export, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// Points the quality store at a folder of the test (POSIX: XDG_CONFIG_HOME;
// Windows: the registry of the wine prefix, nothing to do).
void UseStoreIn(const std::filesystem::path& folder);
// Removes HKCU\Software\Orvane with its values from the store.
void ClearStore();

// Makes file a name whose writes fail for want of room, as on a full disk.
// False when the platform offers no such thing.
bool MakeFullDiskFile(const std::filesystem::path& file);

}  // namespace orvane::test
