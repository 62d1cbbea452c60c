// The loudness of an MP3 file that is already encoded: decoded with
// libmpg123 (gapless, as players play it) and measured as LoudnessMeter does.
#pragma once

#include <memory>
#include <string>

#include "audio/loudness.h"

namespace orvane::audio {

// A meter holding the whole decoded stream of the file that utf8Path names.
// Null with a one-line reason in *error: the file cannot be opened, holds no
// MPEG audio, changes its format midway, or the build has no decoder.
std::unique_ptr<LoudnessMeter> MeasureMp3(const std::string& utf8Path, std::string* problem);

}  // namespace orvane::audio
