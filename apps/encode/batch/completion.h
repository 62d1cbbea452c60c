// The batch's end of each file, on the main thread: a file's run handed in
// as it ends is finished at once, or with --replaygain album held as a
// temporary until its album is measured; copies and skips are told first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "apps/encode/batch/batch_input.h"
#include "apps/encode/convert/job.h"
#include "apps/encode/finish/gain.h"
#include "apps/encode/plan/settings.h"
#include "apps/encode/report/report.h"

namespace orvane::encode {

class Completion {
 public:
  // Copies the inputs to copy and tells report of those left alone.
  Completion(const BatchSettings& settings, const std::vector<BatchInput>& inputs,
             BatchReport* report);

  // Input index's run ended with result: measured from meter (with
  // --replaygain), then finished or discarded, or held for its album, and
  // told.
  void Done(size_t index, EncodeResult result, int32_t row, FileMeter meter);

  // Whether an interrupted file was told of.
  bool toldInterrupt() const { return interrupted_; }

  // After the last file: the albums, then the program's exit status.
  int End(bool interrupted);

 private:
  struct Held {
    bool waiting = false;
    EncodeResult result;
    int32_t row = 0;
  };

  void Copy(size_t index);
  void EndAlbum(bool interrupted);
  void EndOneAlbum(const std::string& album, bool named, bool interrupted);

  const BatchSettings& settings_;
  const std::vector<BatchInput>& inputs_;
  BatchReport* report_;
  std::vector<Held> held_;
  std::vector<AlbumFile> album_;
  bool interrupted_ = false;
  bool albumOk_ = true;
};

}  // namespace orvane::encode
