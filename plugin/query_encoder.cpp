#include "plugin/query_encoder.h"

#include <cstdio>
#include <cstring>

#include "platform/module.h"
#include "plugin/encoder_state.h"
#include "lame_enc/encoder_api.h"
#include "plugin/library_handle.h"

namespace orvane::plugin {

const char* QueryEncoderVersion() {
  // While a run is open this only adds a reference to the run's library.
  LibraryHandle library(platform::LoadEncoderLibrary(platform::kEncoderLibraryName));
  if (!library) return nullptr;
  const auto beVersion = LookUp<lame_enc::BeVersionFn>(library.get(), "beVersion");
  if (beVersion == nullptr) return nullptr;
  lame_enc::BE_VERSION version;
  std::memset(&version, 0, sizeof version);
  beVersion(&version);
  // Built once and never written again: a caller may still be reading the
  // text that an earlier call returned while this one runs.
  if (EncoderState.versionText[0] == 0) {
    std::snprintf(EncoderState.versionText, sizeof EncoderState.versionText, "LAME %d.%02d",
                  static_cast<int>(version.engineMajor), static_cast<int>(version.engineMinor));
  }
  return EncoderState.versionText;
}

}  // namespace orvane::plugin
