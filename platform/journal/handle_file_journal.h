// Private to HandleFile: what it keeps of an edit's undo journal.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/handle_file.h"

namespace orvane::platform {

struct HandleFile::Journal {
  explicit Journal(NameCalls names) : file(names) {}
  // The journal file, open from the edit's first change to its commit.
  HandleFile file;
  bool written = false;  // the header is in the journal, flushed
  bool broken = false;   // a save failed after the first: no more changes
  int64_t oldSize = -1;  // the file's size when the header was written
  // The places whose old bytes the journal holds, as [from, to), in order
  // and apart: these may change freely, all else only once saved.
  std::vector<std::pair<int64_t, int64_t>> saved;
};

}  // namespace orvane::platform
