// --name-format applied to a run's work: each file's output named from its
// tags under the output folder, and names that two inputs would share
// refused before any work.
#pragma once

#include <string>
#include <vector>

#include "apps/encode/plan/settings.h"
#include "apps/encode/plan/tree.h"

namespace orvane::encode {

// Renames the targets of work (planned under outputFolder) by format, from
// each input's tags with texts (the command line's) over them. A cover
// image goes beside the first named output made from its folder. An input
// whose tags cannot be read, and every input of a group that would share
// one output (compared without regard to ASCII case, as Windows and macOS
// compare names), gets a refusal instead of being encoded.
void NameFromTags(const std::string& format, const std::string& outputFolder,
                  const TagTexts& texts, std::vector<TreeFile>* work);

}  // namespace orvane::encode
