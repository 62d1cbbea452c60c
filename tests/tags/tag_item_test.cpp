/*
 * Checks that a tag item keeps its own copies of name and value, so later edits to the caller's
 * arrays never reach it, and that the value always ends with two zero bytes, even when the size
 * given is negative.
 */
#include "tags/tag_item.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::tags {
namespace {

TEST(TagItem, CopiesNameAndValueAndEndsTheValueWithTwoZeros) {
  char16_t name[] = u"Title";
  uint8_t value[] = {'a', 'b', 'c', 0xFF};
  // Size 3 leaves the caller's fourth byte, 0xFF, outside the copy.
  const TagItem item(name, value, 3, 0x7);
  name[0] = u'X';
  value[0] = 'X';
  EXPECT_EQ(std::u16string(u"Title"), item.name());
  EXPECT_EQ(3, item.valueSize());
  EXPECT_EQ(0x7u, item.flags());
  EXPECT_EQ('a', item.value()[0]);
  EXPECT_EQ(0, item.value()[3]);  // not the caller's 0xFF
  EXPECT_EQ(0, item.value()[4]);
}

TEST(TagItem, NegativeSizeCountsAsZero) {
  const uint8_t value[] = {1, 2};
  const TagItem item(u"N", value, -5, 0);
  EXPECT_EQ(0, item.valueSize());
  EXPECT_EQ(0, item.value()[0]);
  EXPECT_EQ(0, item.value()[1]);
}

TEST(TagItem, NullNameIsEmpty) {
  const TagItem item(nullptr, "x", 1, 0);
  EXPECT_EQ(std::u16string(), item.name());
}

}  // namespace
}  // namespace orvane::tags
