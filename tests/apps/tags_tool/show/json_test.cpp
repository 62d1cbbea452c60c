#include "apps/tags_tool/show/json.h"

#include <gtest/gtest.h>

namespace orvane::tags_tool {
namespace {

TEST(JsonString, EscapesAndEncodes) {
  struct Row {
    std::u16string text;
    std::string json;
    const char* why;
  };
  const Row rows[] = {
      {u"", "\"\"", "empty"},
      {u"plain", "\"plain\"", "plain ASCII"},
      {u"q\"b\\s/", "\"q\\\"b\\\\s/\"", "quote and backslash escaped; slash needs no escape"},
      {u"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "the controls with short escapes"},
      {std::u16string(1, u'\0') + u"\x01\x1F", "\"\\u0000\\u0001\\u001f\"", "other controls"},
      {u"\x7F", "\"\x7F\"", "DEL is allowed as is"},
      {u"\u00E9", "\"\xC3\xA9\"", "two UTF-8 bytes"},
      {u"\u20AC", "\"\xE2\x82\xAC\"", "three UTF-8 bytes"},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\"", "a pair becomes one 4-byte sequence"},
      {u"\xD83D", "\"\\ud83d\"", "lone high surrogate"},
      {u"\xDE00x", "\"\\ude00x\"", "lone low surrogate"},
      {u"\xDE00\xD83D", "\"\\ude00\\ud83d\"", "pair in the wrong order"},
      {u"\u2028", "\"\xE2\x80\xA8\"", "line separator: valid JSON unescaped"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.json, JsonString(row.text));
  }
}

TEST(Hex, LowerCaseTwoDigitsEach) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ("000fa0ff", Hex(bytes, 4));
  EXPECT_EQ("", Hex(bytes, 0));
  // A negative count with a null pointer gives an empty string rather than reading anything.
  EXPECT_EQ("", Hex(nullptr, -1));
}

}  // namespace
}  // namespace orvane::tags_tool
