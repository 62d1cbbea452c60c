// The host's track texts: UTF-8 passes unchanged, anything else is taken as
// ANSI text and converted, so that every tag holds well-formed UTF-8.
#include "plugin/track_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_convert.h"
#include "platform/utf8_name.h"

namespace orvane::plugin {
namespace {

TEST(TrackTextAsUtf8, Utf8PassesAndAnythingElseIsConverted) {
  EXPECT_EQ(TrackTextAsUtf8(nullptr), "");
  EXPECT_EQ(TrackTextAsUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  for (const char* notUtf8 : {"Zo\xEB", "\xFF\xFE\x80", "\xED\xA0\x80"}) {
    const std::string converted = TrackTextAsUtf8(notUtf8);
    EXPECT_EQ(converted, platform::AnsiToUtf8(notUtf8)) << notUtf8;
    EXPECT_TRUE(platform::IsWellFormedUtf8(converted)) << notUtf8;
  }
}

}  // namespace
}  // namespace orvane::plugin
