// Windows names are UTF-16: libsndfile's wide open, so that names outside the
// ANSI code page (an emoji, Japanese under 1252) open too.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include "audio/sndfile_open.h"
#include "platform/utf8_path.h"

namespace orvane::audio {

SNDFILE* OpenSndfileForReading(const std::string& utf8Path, SF_INFO* info) {
  return sf_wchar_open(platform::FromUtf8(utf8Path).c_str(), SFM_READ, info);
}

}  // namespace orvane::audio
