// The host's track texts as the UTF-8 that every APEv2 reader expects.
#pragma once

#include <string>

namespace orvane::plugin {

// text as UTF-8: unchanged when it already is; otherwise taken as ANSI text
// (a host that hands over its code page's bytes by mistake) and converted,
// so that no tag we write holds bytes that readers refuse. Null stays "".
std::string TrackTextAsUtf8(const char* text);

}  // namespace orvane::plugin
