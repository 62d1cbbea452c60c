// The plug-in's version mark (version_mark.h), from the project's version.
#include "plugin/resources/version_mark.h"

#ifndef ORVANE_VERSION
#error "the build defines ORVANE_VERSION, the project's version"
#endif

namespace orvane::plugin {
namespace {

// Referenced by nothing in the module: kept for readers of the file.
[[gnu::used]] constexpr char kVersionMark[] = "@(#)orvane_mp3 " ORVANE_VERSION;
static_assert(sizeof kVersionMarkPrefix - 1 < sizeof kVersionMark);

}  // namespace
}  // namespace orvane::plugin
