// POSIX names are bytes: the UTF-8 name is the file's name.
#include "audio/sndfile_open.h"

namespace orvane::audio {

SNDFILE* OpenSndfileForReading(const std::string& utf8Path, SF_INFO* info) {
  return sf_open(utf8Path.c_str(), SFM_READ, info);
}

}  // namespace orvane::audio
