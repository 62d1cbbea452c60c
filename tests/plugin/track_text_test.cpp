// The host's track texts: UTF-8 passes unchanged, anything else is taken as
// ANSI text and converted, so that every tag holds well-formed UTF-8.
#include "plugin/track_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_convert.h"

namespace orvane::plugin {
namespace {

TEST(IsWellFormedUtf8, Table) {
  struct Row {
    const char* text;
    bool expected;
  };
  const Row rows[] = {
      {"", true},
      {"plain ASCII", true},
      {"Caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},          // U+20AC, three bytes
      {"\xF0\x9F\x98\x80", true},      // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF, the last code point
      {"Zo\xEB", false},               // Latin-1 ë
      {"\xC3", false},                 // cut short by the terminator
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // a continuation byte first
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},     // overlong, four bytes
      {"\xED\xA0\x80", false},         // U+D800, a surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false}, // five-byte form
      {"\xFF\xFE", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsWellFormedUtf8(row.text), row.expected) << row.text;
}

TEST(TrackTextAsUtf8, Utf8PassesAndAnythingElseIsConverted) {
  EXPECT_EQ(TrackTextAsUtf8(nullptr), "");
  EXPECT_EQ(TrackTextAsUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  for (const char* notUtf8 : {"Zo\xEB", "\xFF\xFE\x80", "\xED\xA0\x80"}) {
    const std::string converted = TrackTextAsUtf8(notUtf8);
    EXPECT_EQ(converted, platform::AnsiToUtf8(notUtf8)) << notUtf8;
    EXPECT_TRUE(IsWellFormedUtf8(converted.c_str())) << notUtf8;
  }
}

}  // namespace
}  // namespace orvane::plugin
