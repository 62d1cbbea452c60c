/*
 * Returns a host's track text as UTF-8: well-formed input unchanged, anything else converted from
 * ANSI, null as empty.
 */
#include "plugin/track_text.h"

#include "platform/text_convert.h"
#include "platform/utf8_name.h"

namespace orvane::plugin {

std::string TrackTextAsUtf8(const char* text) {
  if (text == nullptr) return std::string();
  if (platform::IsWellFormedUtf8(text)) return text;
  return platform::AnsiToUtf8(text);
}

}  // namespace orvane::plugin
