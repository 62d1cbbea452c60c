// The run's store on Windows: a volatile key of the process's own under
// HKEY_CURRENT_USER\Software (never under Software\Orvane, which stays as it
// is), holding Software\Orvane itself, with HKEY_CURRENT_USER mapped onto it
// for the process. A process that dies leaves the key until the user logs off.
#include <windows.h>

#include <string>

#include "apps/encode/process/run_store.h"

namespace orvane::encode {
namespace {

class VolatileKey final : public RunQualityStore::Mapping {
 public:
  explicit VolatileKey(std::string name) : name_(std::move(name)) {}
  ~VolatileKey() override {
    if (mapped_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (root_ != nullptr) RegCloseKey(root_);
    if (created_) {
      RegDeleteTreeA(HKEY_CURRENT_USER, name_.c_str());
      RegDeleteKeyA(HKEY_CURRENT_USER, name_.c_str());
    }
  }
  VolatileKey(const VolatileKey&) = delete;
  VolatileKey& operator=(const VolatileKey&) = delete;

  bool Map() {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &root_, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    created_ = true;
    // The plug-in creates its key as a lasting one, which a volatile parent
    // refuses; made here first, it is only opened.
    HKEY orvane = nullptr;
    if (RegCreateKeyExA(root_, "Software\\Orvane", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &orvane, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(orvane);
    mapped_ = RegOverridePredefKey(HKEY_CURRENT_USER, root_) == ERROR_SUCCESS;
    return mapped_;
  }

 private:
  std::string name_;
  HKEY root_ = nullptr;
  bool created_ = false;
  bool mapped_ = false;
};

}  // namespace

std::unique_ptr<RunQualityStore::Mapping> RunQualityStore::MapCurrentUser(std::string* problem) {
  auto mapping = std::make_unique<VolatileKey>("Software\\orvane-encode run " +
                                               std::to_string(GetCurrentProcessId()));
  if (!mapping->Map()) {
    *problem = "cannot give the plug-in a quality store for this run";
    return nullptr;
  }
  return mapping;
}

}  // namespace orvane::encode
