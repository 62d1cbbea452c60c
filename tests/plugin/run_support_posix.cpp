/*
 * Supplies the POSIX side of the plug-in test support: the test program's folder comes from
 * /proc/self/exe, libraries load through dlopen and dlsym, the quality store follows
 * XDG_CONFIG_HOME, and a full disk is a link to /dev/full.
 */
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "tests/plugin/run_support.h"

namespace orvane::test {

std::filesystem::path ExecutableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// RTLD_NOW resolves every symbol at load, so an unresolved one makes dlopen return null and
// loaded() false.
LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

const bool kEncoderLoadedBesidePlugIn = true;

void UseEncoderFolder(const std::filesystem::path&) {}

void UseStoreIn(const std::filesystem::path& folder) {
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

// Does nothing while XDG_CONFIG_HOME is unset; a missing file is no error.
void ClearStore() {
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config == nullptr) return;
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(config) / "orvane" / "registry.reg", ignored);
}

std::optional<std::string> FullDiskBase(const std::filesystem::path& folder) {
  // Every write to /dev/full fails with ENOSPC.
  const std::filesystem::path base = folder / "full-disk";
  // symlink fails when the link already exists, so a second call in one folder returns nullopt.
  if (symlink("/dev/full", (base.string() + ".mp3").c_str()) != 0) return std::nullopt;
  return base.string();
}

}  // namespace orvane::test
