// The --help text of orvane-encode.
#pragma once

#include <string>

namespace orvane::encode {

// The --help text: the synopsis, the input formats, every option.
std::string UsageText();

}  // namespace orvane::encode
