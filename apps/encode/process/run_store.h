// A quality store for one run of orvane-encode: while it lives, the plug-in
// in this process reads the run's row as the stored choice, through its
// usual lookup (HKEY_CURRENT_USER\Software\Orvane), and the user's own store
// is neither read nor written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvane::encode {

class RunQualityStore {
 public:
  // Maps HKEY_CURRENT_USER for the process onto a private store holding row.
  // Null with a one-line reason in *error when that cannot be done.
  static std::unique_ptr<RunQualityStore> Create(int32_t row, std::string* problem);
  // Maps HKEY_CURRENT_USER back and removes the private store.
  ~RunQualityStore();
  RunQualityStore(const RunQualityStore&) = delete;
  RunQualityStore& operator=(const RunQualityStore&) = delete;

  // The system's part: a private store that HKEY_CURRENT_USER is mapped onto
  // while it lives (posix/run_store.cpp, win32/run_store.cpp).
  class Mapping {
   public:
    virtual ~Mapping() = default;
  };
  static std::unique_ptr<Mapping> MapCurrentUser(std::string* problem);

 private:
  explicit RunQualityStore(std::unique_ptr<Mapping> mapping) : mapping_(std::move(mapping)) {}
  std::unique_ptr<Mapping> mapping_;
};

}  // namespace orvane::encode
