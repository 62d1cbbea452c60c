/*
 * Loads the plug-in at most once: tried_ keeps a failed load from being tried or reported again,
 * so later Get calls just return null.
 */
#include "apps/encode/program/plugin_slot.h"

#include <cstdio>

namespace orvane::encode {

LoadedPlugin* PluginSlot::Get() {
  if (!plugin_ && !tried_) {
    tried_ = true;
    std::string error;
    plugin_ = LoadedPlugin::Load(path_, &error);
    if (!plugin_) SayError(error);
  }
  return plugin_.get();
}

void SayError(const std::string& message) {
  std::fprintf(stderr, "orvane-encode: %s\n", message.c_str());
}

}  // namespace orvane::encode
