// The plug-in as a run of orvane-encode loads it: once, on first need, with
// the reason on standard error when it cannot.
#pragma once

#include <memory>
#include <string>

#include "apps/encode/convert/plugin.h"

namespace orvane::encode {

class PluginSlot {
 public:
  explicit PluginSlot(std::string path) : path_(std::move(path)) {}

  // The loaded plug-in; null (said once on standard error) when it cannot
  // be loaded.
  LoadedPlugin* Get();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool tried_ = false;
  std::unique_ptr<LoadedPlugin> plugin_;
};

// "orvane-encode: MESSAGE" on standard error.
void SayError(const std::string& message);

}  // namespace orvane::encode
