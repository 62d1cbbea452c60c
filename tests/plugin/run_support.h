// What the plug-in tests need from the system, one file per platform.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

// Whether the plug-in loads the encoder library from its own folder (POSIX)
// rather than through the system's search (Windows).
extern const bool kEncoderLoadedBesidePlugIn;
// Puts folder on the system's library search path for the plug-in's encoder
// (Windows: SetDllDirectory; an empty path takes it off). No effect on POSIX,
// where the plug-in looks beside itself.
void UseEncoderFolder(const std::filesystem::path& folder);

// Points the quality store at a folder of the test (POSIX: XDG_CONFIG_HOME;
// Windows: the registry of the wine prefix, nothing to do).
void UseStoreIn(const std::filesystem::path& folder);
// Removes HKCU\Software\Orvane with its values from the store.
void ClearStore();

// A base name (without ".mp3") whose ".mp3" file takes no bytes, as on a full
// disk: a link to /dev/full, made in folder on POSIX, made by the build beside
// the test program for wine. Nullopt when there is none.
std::optional<std::string> FullDiskBase(const std::filesystem::path& folder);

}  // namespace orvane::test
