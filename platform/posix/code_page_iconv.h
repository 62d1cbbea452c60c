// The POSIX WideToAnsi's general path, open to its tests: they check that the
// sets it converts without iconv give what iconv gives.
#pragma once

#include <string>

namespace orvane::platform {

// UTF-16 to charset through iconv, with WideToAnsi's rules for what the set
// lacks. Null or empty text gives "".
std::string WideToAnsiThroughIconv(const char16_t* text, const char* charset);

}  // namespace orvane::platform
