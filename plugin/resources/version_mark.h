// The plug-in's version as text inside its module file, so that a program can
// tell which plug-in it found without calling into it (the six exports say
// nothing of the plug-in's own version). On Windows the version record says
// the same; POSIX has no version record.
#pragma once

namespace orvane::plugin {

// What precedes the version in the module file: "@(#)" marks the text for
// what(1) too. The version follows and ends at a NUL byte.
inline constexpr char kVersionMarkPrefix[] = "@(#)orvane_mp3 ";

}  // namespace orvane::plugin
