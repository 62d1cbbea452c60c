#include "apps/encode/process/run_store.h"

#include "apps/encode/command_line/quality.h"

namespace orvane::encode {

std::unique_ptr<RunQualityStore> RunQualityStore::Create(int32_t row, std::string* problem) {
  std::unique_ptr<Mapping> mapping = MapCurrentUser(problem);
  if (!mapping) return nullptr;
  std::unique_ptr<RunQualityStore> store(new RunQualityStore(std::move(mapping)));
  // Written and read back by the plug-in's own code, as its Open will read it.
  if (!StoreQualityRow(row)) {
    *problem = "the quality for this run could not be stored in a store of its own";
    return nullptr;
  }
  return store;
}

RunQualityStore::~RunQualityStore() = default;

}  // namespace orvane::encode
