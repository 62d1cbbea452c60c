// Owns one reference to a loaded library.
#pragma once

#include <memory>

#include "platform/module.h"

namespace orvane::plugin {

struct LibraryReleaser {
  void operator()(void* module) const { platform::UnloadModule(module); }
};
using LibraryHandle = std::unique_ptr<void, LibraryReleaser>;

// Looks up name in library as a function of type Fn; null when missing.
template <typename Fn>
Fn LookUp(platform::ModuleHandle library, const char* name) {
  return reinterpret_cast<Fn>(platform::ModuleSymbol(library, name));
}

}  // namespace orvane::plugin
