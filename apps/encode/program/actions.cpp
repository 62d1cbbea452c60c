/*
 * Carries out the actions other than encoding, in the order RunActions checks them: storing a
 * quality row, showing the plug-in's dialog, printing versions and listing quality rows. Only the
 * dialog goes through the plug-in slot; the version printout loads its own copy, so a load failure
 * ends up in the printed text rather than on standard error.
 */
#include "apps/encode/program/actions.h"

#include <cstdio>
#include <memory>
#include <string>

#include "apps/encode/command_line/quality.h"
#include "apps/encode/command_line/version.h"
#include "win32compat/owner_window.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// On success the new row is printed by name with its lame equivalent, unless quiet.
bool SetQuality(int32_t row, bool quiet) {
  if (!StoreQualityRow(row)) {
    SayError("the quality choice could not be stored");
    return false;
  }
  if (!quiet) {
    std::printf("quality set to %s, as lame %s\n", QualityRowName(row).c_str(),
                LameEquivalent(row).c_str());
  }
  return true;
}

bool Configure(PluginSlot* plugin) {
  LoadedPlugin* loaded = plugin->Get();
  if (loaded == nullptr) return false;
  win32compat::OwnerWindow owner;
  // Success is silent, as closing a dialog is; the choice shows in
  // --list-qualities.
  if (loaded->configure()(loaded->instance(), owner.handle()) == -1) {
    SayError("the configuration dialog could not be shown (it needs a terminal or a display)");
    return false;
  }
  return true;
}

void PrintVersion(const PluginSlot& plugin) {
  // Says what is missing rather than failing: that is what it is asked for.
  PluginFacts facts;
  const std::unique_ptr<LoadedPlugin> loaded = LoadedPlugin::Load(plugin.path(), &facts.loadError);
  facts.loaded = loaded != nullptr;
  if (loaded) {
    facts.version = PluginVersion(plugin.path());
    facts.encoder = loaded->api().queryEncoder();
  }
  std::fputs(VersionText(plugin.path(), facts).c_str(), stdout);
}

}  // namespace

int RunActions(const EncodeOptions& options, PluginSlot* plugin, bool* stop) {
  *stop = options.setQuality && !SetQuality(*options.setQuality, options.quiet);
  if (*stop) return kExitFailed;
  int status = kExitOk;
  if (options.configure && !Configure(plugin)) status = kExitFailed;
  if (options.version) PrintVersion(*plugin);
  if (options.listQualities) std::fputs(QualityListing(StoredQualityRow()).c_str(), stdout);
  return status;
}

}  // namespace orvane::encode
