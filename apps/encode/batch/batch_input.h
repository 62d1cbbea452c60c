// One input of a batch as the plan made it: what to read, where the output
// goes, and whether it is encoded, copied or left alone.
#pragma once

#include <string>

namespace orvane::encode {

struct BatchInput {
  std::string input;   // UTF-8
  std::string target;  // UTF-8, the output's full name; "-" standard output
  // The file to read when not input itself: standard input's copy.
  std::string readFrom;
  // Copied as it is rather than encoded (an MP3 or a cover in a folder).
  bool copy = false;
  // The album it belongs to with --replaygain album (its folder, when
  // folders were given; one album otherwise).
  std::string album;
  // Why the input is left alone (its output is there already); "" to encode.
  std::string skip;
  bool refused = false;  // and that counts as a failure (--no-clobber)
};

}  // namespace orvane::encode
