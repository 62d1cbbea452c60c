#include "apps/encode/convert/plugin.h"

#include <filesystem>
#include <system_error>

#include "platform/plugin_host.h"
#include "platform/utf8_path.h"

#if !defined(ORVANE_PLUGIN_FILE_NAME) || !defined(ORVANE_PLUGIN_DIR_FROM_BIN)
#error "the build defines the plug-in's file name and its installed folder"
#endif

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// A looked-up export as the pointer type the caller wants.
template <typename Fn>
bool Find(void* module, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(platform::ModuleSymbol(module, name));
  if (*fn == nullptr && missing->empty()) *missing = name;
  return *fn != nullptr;
}

}  // namespace

const char kPluginFileName[] = ORVANE_PLUGIN_FILE_NAME;

std::string DefaultPluginPath() {
  const std::string folder = platform::ExecutableFolder();
  if (folder.empty()) return kPluginFileName;
  const fs::path beside = platform::FromUtf8(folder) / kPluginFileName;
  // An installed tree keeps the plug-in and its encoder library in a folder
  // of their own (ORVANE_PLUGIN_DIR_FROM_BIN); a build tree has them beside
  // the program.
  const fs::path installed = platform::FromUtf8(folder) / ORVANE_PLUGIN_DIR_FROM_BIN / kPluginFileName;
  std::error_code error;
  if (!fs::exists(beside, error) && fs::exists(installed, error)) {
    return platform::ToUtf8(installed.lexically_normal());
  }
  return platform::ToUtf8(beside);
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::Load(const std::string& path, std::string* problem) {
  std::error_code fsError;
  const fs::path file = platform::FromUtf8(path);
  if (!fs::exists(file, fsError)) {
    *problem = "plug-in " + path + " not found";
    return nullptr;
  }
  // An absolute name keeps the system's library search out of it.
  const fs::path absolute = fs::absolute(file, fsError);
  std::string reason;
  void* module = platform::LoadModuleAt(platform::ToUtf8(fsError ? file : absolute), &reason);
  if (module == nullptr) {
    *problem = "cannot load the plug-in " + path + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin());
  plugin->module_.reset(module);
  std::string missing;
  PluginApi& api = plugin->api_;
  Find(module, "QueryEncoder", &api.queryEncoder, &missing);
  Find(module, "OpenEx", &api.openEx, &missing);
  Find(module, "Write", &api.write, &missing);
  Find(module, "Close", &api.close, &missing);
  Find(module, "Configure", &plugin->configure_, &missing);
  OpenFn open = nullptr;
  Find(module, "Open", &open, &missing);
  if (!missing.empty()) {
    *problem = path + " is not an Orvane encoder plug-in (it has no export " + missing + ")";
    return nullptr;
  }
  return plugin;
}

}  // namespace orvane::encode
