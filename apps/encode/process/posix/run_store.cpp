// The run's store on POSIX: a private .reg file in a folder of its own under
// the temporary folder, loaded as an application key that
// HKEY_CURRENT_USER is mapped onto.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "apps/encode/process/run_store.h"
#include "win32compat/registry.h"

namespace orvane::encode {
namespace {

// Owns the run's temporary folder and the mapping of HKEY_CURRENT_USER onto the key loaded from
// its registry.reg. Destruction undoes the mapping before the folder and its file are removed.
class PrivateFile final : public RunQualityStore::Mapping {
 public:
  explicit PrivateFile(std::string folder) : folder_(std::move(folder)) {}
  ~PrivateFile() override {
    if (mapped_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    std::error_code error;
    // The error_code overload keeps a folder that cannot be removed from throwing out of a
    // destructor.
    std::filesystem::remove_all(folder_, error);
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  bool Map() {
    HKEY root = nullptr;
    if (RegLoadAppKeyA((folder_ + "/registry.reg").c_str(), &root, KEY_ALL_ACCESS, 0, 0) !=
        ERROR_SUCCESS) {
      return false;
    }
    // mapped_ records success so that the destructor undoes only an override that took.
    mapped_ = RegOverridePredefKey(HKEY_CURRENT_USER, root) == ERROR_SUCCESS;
    RegCloseKey(root);
    return mapped_;
  }

 private:
  std::string folder_;
  bool mapped_ = false;
};

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used only when absolute; an unset or relative value such as "tmp" gives /tmp.
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

std::unique_ptr<RunQualityStore::Mapping> RunQualityStore::MapCurrentUser(std::string* problem) {
  std::string folder = TempFolder() + "/orvane-encode-XXXXXX";
  // mkdtemp replaces the six X's in place, so folder must be writable storage and afterwards holds
  // the name actually made.
  if (mkdtemp(folder.data()) == nullptr) {
    *problem = "cannot make a folder for this run's quality store in " + TempFolder() + ": " +
             std::strerror(errno);
    return nullptr;
  }
  auto mapping = std::make_unique<PrivateFile>(folder);
  // On failure, mapping's destructor removes the folder just made.
  if (!mapping->Map()) {
    *problem = "cannot give the plug-in a quality store for this run";
    return nullptr;
  }
  return mapping;
}

}  // namespace orvane::encode
