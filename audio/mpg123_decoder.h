// libmpg123 set up for reading whole files, shared by the loudness
// measurement and the decode check. Internal to audio/.
#pragma once

#include <mpg123.h>

#include <memory>
#include <string>

namespace orvane::audio {

struct Mpg123HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123HandleDeleter>;

// A quiet, gapless decoder over the file that utf8Path names, giving samples
// in encoding (an MPG123_ENC_* value) at the stream's own rate and channels;
// null, with *problem set, when it cannot be set up or the file cannot be
// opened. extraFlags are added to the decoder's flags (MPG123_NO_RESYNC...).
Mpg123Handle OpenMpg123(const std::string& utf8Path, int encoding, long extraFlags,
                        std::string* problem);

}  // namespace orvane::audio
