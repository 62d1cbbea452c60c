#include "plugin/close_tagging.h"

#include <cstdio>
#include <string>

#include "platform/text_convert.h"
#include "tags/file_tags.h"

namespace orvane::plugin {
namespace {

// Room for the decimal text of any signed 32-bit number and its terminator.
constexpr int kTrackTextSize = 32;

}  // namespace

void TagFinishedFile(const char* outputPath, const TrackInfo* trackInfo) {
  // The path goes through the ANSI code page, as it did when Open created the file.
  const std::u16string widePath = platform::AnsiToWide(outputPath);
  if (widePath.empty()) return;
  if (trackInfo == nullptr) return;

  tags::FileTags fileTags(widePath.c_str(), true);
  // Results of the puts and the commit are not examined: whatever can be
  // written stays, and nobody is told.
  fileTags.PutText(u"Title", trackInfo->title, true);
  fileTags.PutText(u"Artist", trackInfo->artist, true);
  fileTags.PutText(u"Album", trackInfo->album, true);
  fileTags.PutText(u"Genre", trackInfo->genre, true);
  fileTags.PutText(u"Year", trackInfo->year, true);
  fileTags.PutText(u"Comment", trackInfo->comment, true);
  char trackText[kTrackTextSize] = {};
  std::snprintf(trackText, sizeof trackText, "%d", static_cast<int>(trackInfo->trackNumber));
  fileTags.PutText(u"Track", trackText, true);
  fileTags.Commit(false);
}

}  // namespace orvane::plugin
