// Sizing a cover picture down, so that a large scan does not ride along in
// every file of an album. Through the stb image libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::encode {

struct CoverLimits {
  int maxSide = 0;         // --cover-max-size: pixels of the longer side; 0 no limit
  size_t maxBytes = 0;     // --cover-max-bytes; 0 no limit
};

// The picture in *bytes (a JPEG or PNG) within limits: a larger one is
// decoded, scaled down with its aspect kept, and made a JPEG (*mimeType
// becomes "image/jpeg"); one within them is left as it is. False, with the
// reason in *why and the picture untouched, when it cannot be decoded or no
// smaller JPEG fits maxBytes.
bool FitCover(const CoverLimits& limits, std::vector<uint8_t>* bytes, std::string* mimeType,
              std::string* problem);

}  // namespace orvane::encode
