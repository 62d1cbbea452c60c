// The plug-in as the host sees it: a loaded module and its six exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/module.h"
#include "plugin/exports.h"
#include "plugin/track_info.h"
#include "win32compat/types.h"

namespace orvane::encode {

using QueryEncoderFn = const char* (*)();
using OpenExFn = const char* (*)(const char*, const TrackInfo*, uint32_t, uint32_t, uint32_t,
                                 uint32_t);
using OpenFn = const char* (*)(const char*, const TrackInfo*, uint32_t);
using WriteFn = int32_t (*)(const void*, uint32_t);
using CloseFn = int32_t (*)();
using ConfigureFn = int32_t (*)(HINSTANCE, HWND);

// The pointer types must be those of the declarations the plug-in is built from.
static_assert(std::is_same_v<QueryEncoderFn, decltype(&::QueryEncoder)>);
static_assert(std::is_same_v<OpenExFn, decltype(&::OpenEx)>);
static_assert(std::is_same_v<OpenFn, decltype(&::Open)>);
static_assert(std::is_same_v<WriteFn, decltype(&::Write)>);
static_assert(std::is_same_v<CloseFn, decltype(&::Close)>);
static_assert(std::is_same_v<ConfigureFn, decltype(&::Configure)>);

// The exports an encoding run uses; tests fill it with doubles.
struct PluginApi {
  QueryEncoderFn queryEncoder = nullptr;
  OpenExFn openEx = nullptr;
  WriteFn write = nullptr;
  CloseFn close = nullptr;
};

// The plug-in module's file name on this platform.
extern const char kPluginFileName[];

// Where the plug-in is looked for by default: beside the executable, else in
// the plug-in folder of an installed tree (lib/orvane beside bin/ on POSIX).
std::string DefaultPluginPath();

class LoadedPlugin {
 public:
  // Loads the module at path (UTF-8) and looks up all six exports. Null on
  // failure, with a one-line reason in *error.
  static std::unique_ptr<LoadedPlugin> Load(const std::string& path, std::string* problem);

  const PluginApi& api() const { return api_; }
  ConfigureFn configure() const { return configure_; }
  // The module handle, as Configure takes it.
  HINSTANCE instance() const { return reinterpret_cast<HINSTANCE>(module_.get()); }

 private:
  struct ModuleFree {
    void operator()(void* module) const { platform::UnloadModule(module); }
  };
  LoadedPlugin() = default;

  std::unique_ptr<void, ModuleFree> module_;
  PluginApi api_;
  ConfigureFn configure_ = nullptr;
};

}  // namespace orvane::encode
