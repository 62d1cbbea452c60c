// FileTags over a file in memory: Scan, every read, Commit as APEv2 and as
// ID3v1, Strip. The first input byte picks the ANSI code page and which read,
// truncation or writes fail; the rest is the file. Whatever fails, only the
// end of the file changes, it never grows past the old size plus the new tag,
// and the position stays. A commit that succeeds ends in a valid tag, and an
// APEv2 commit reads back as the store that wrote it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/file_tags_checks.h"
#include "platform/code_page.h"

namespace tags = orvane::tags;
namespace test_support = orvane::test_support;
using orvane::fuzz::CheckCommit;
using orvane::fuzz::Contents;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > INT32_MAX / 2) return 0;
  const uint8_t control = data[0];
  const orvane::platform::ScopedAnsiCodePage pin(
      control & 1 ? orvane::platform::kCodePageUtf8 : orvane::platform::kCodePageWindows1252);
  test_support::MemoryFile file(Contents(data + 1, size - 1));
  file.position = static_cast<int64_t>(file.bytes.size() / 2);
  file.failReadAt = control >> 1 & 7;
  file.failTruncateAt = control >> 4 & 3;
  file.shortWriteBy = control >> 6 & 1;
  file.failWriteAt = control >> 7 & 1;

  tags::FileTags fileTags(&file, true);
  FUZZ_CHECK(file.bytes == Contents(data + 1, size - 1) && fileTags.itemCount() <= tags::kMaxItems);
  orvane::fuzz::ReadEveryItem(fileTags);
  CheckCommit(file, fileTags, false);
  CheckCommit(file, fileTags, true);

  const std::vector<uint8_t> before = file.bytes;
  const int64_t position = file.position;
  const int readsBefore = file.reads;
  const bool stripped = fileTags.Strip(true) == 0;
  // A refusal, or a cut that failed, changes nothing: all the tags go in one cut.
  FUZZ_CHECK(stripped || file.bytes == before);
  // A failed read counts as no tag there, so a tag may stay behind it.
  const bool readFailed = readsBefore < file.failReadAt && file.failReadAt <= file.reads;
  if (stripped && !readFailed) {
    // Nothing that Strip takes for a tag is left: a second one cuts nothing.
    const std::vector<uint8_t> after = file.bytes;
    FUZZ_CHECK(fileTags.Strip(false) == 0 && file.bytes == after);
  }
  FUZZ_CHECK(file.bytes.size() <= before.size());
  FUZZ_CHECK(std::equal(file.bytes.begin(), file.bytes.end(), before.begin()));
  FUZZ_CHECK(file.position == position);
  return 0;
}
