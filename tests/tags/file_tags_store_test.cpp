// The item store: puts, lookups and removals, on a file without tags.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using test_support::MemoryFile;

std::string Value(const TagItem* item) {
  return item ? std::string(reinterpret_cast<const char*>(item->value()), item->valueSize())
              : std::string("<none>");
}

std::u16string Name(const TagItem* item) { return item ? item->name() : u"<none>"; }

// Every test in this fixture starts from 300 bytes of untagged audio. The second argument is true
// here; the StoreScanning tests below pass false and see scanned() report false until a put.
class Store : public ::testing::Test {
 protected:
  MemoryFile file{test_support::Audio(300)};
  FileTags tags{&file, true};
};

// The lookup folds case, so "Title" finds the item put as "TITLE": the count stays 2, index 1 is
// reused, and the stored name becomes the spelling of the latest put.
TEST_F(Store, SecondPutOfANameReplacesInPlaceWithTheNewName) {
  ASSERT_EQ(0, tags.PutText(u"Artist", "a", true));
  ASSERT_EQ(0, tags.PutText(u"TITLE", "first", true));
  ASSERT_EQ(0, tags.PutText(u"Title", "second", true));
  EXPECT_EQ(2, tags.itemCount());
  EXPECT_EQ(u"Title", Name(tags.ItemAt(1)));
  EXPECT_EQ("second", Value(tags.ItemAt(1)));
}

TEST_F(Store, IndexOfIgnoresAsciiCaseOnly) {
  tags.PutText(u"Year", "1", true);
  tags.PutText(u"Artist", "a", true);
  tags.PutText(u"\u00C9t\u00E9", "b", true);
  EXPECT_EQ(1, tags.IndexOf(u"artist"));
  EXPECT_EQ(1, tags.IndexOf(u"ARTIST"));
  EXPECT_EQ(2, tags.IndexOf(u"\u00C9T\u00E9"));  // ASCII T folds
  EXPECT_EQ(-1, tags.IndexOf(u"\u00E9t\u00E9"));  // É does not fold onto é
  EXPECT_EQ(-1, tags.IndexOf(u"Artis"));
  EXPECT_EQ(-1, tags.IndexOf(nullptr));
  EXPECT_EQ(u"Artist", Name(tags.ItemNamed(u"aRtIsT")));
  EXPECT_EQ(nullptr, tags.ItemNamed(u"Album"));
}

// The return codes differ by entry point. A binary put with size 0 or a null value is a removal
// and returns 0 even when nothing is there. An empty or null text put, or an empty wide put, of an
// absent name returns -1. A null name returns -1.
TEST_F(Store, PutsOfNothing) {
  EXPECT_EQ(0, tags.PutBinary(u"Title", "x", 0, 0));       // removal of an absent name
  EXPECT_EQ(0, tags.PutBinary(u"Title", nullptr, 5, 0));
  EXPECT_EQ(-1, tags.PutText(u"Title", "", true));          // text removal of an absent name
  EXPECT_EQ(-1, tags.PutText(u"Title", nullptr, false));
  EXPECT_EQ(-1, tags.PutWide(u"Title", u""));
  EXPECT_EQ(-1, tags.PutBinary(nullptr, "x", 1, 0));
  EXPECT_EQ(0, tags.itemCount());
}

// Removals match case-insensitively ("a1" removes "A1"), and the survivor moves down to index 0.
TEST_F(Store, EmptyPutsRemove) {
  tags.PutText(u"A1", "1", true);
  tags.PutText(u"B2", "2", true);
  tags.PutText(u"C3", "3", true);
  EXPECT_EQ(0, tags.PutBinary(u"a1", "", 0, 0));
  EXPECT_EQ(0, tags.PutText(u"C3", "", true));
  EXPECT_EQ(1, tags.itemCount());
  EXPECT_EQ(u"B2", Name(tags.ItemAt(0)));
}

// kItemReadOnly blocks PutBinary both as an overwrite and as a removal, and blocks a non-empty
// PutText. An empty PutText, a null PutWide and Drop each still remove the item.
TEST_F(Store, ReadOnlyItemIsKeptByPutBinaryButNotByTextRemovals) {
  ASSERT_EQ(0, tags.PutBinary(u"Locked", "old", 3, kItemReadOnly));
  EXPECT_EQ(-1, tags.PutBinary(u"locked", "new", 3, 0));
  EXPECT_EQ(-1, tags.PutBinary(u"Locked", nullptr, 0, 0));
  EXPECT_EQ(-1, tags.PutText(u"Locked", "new", true));
  EXPECT_EQ("old", Value(tags.ItemNamed(u"Locked")));
  EXPECT_EQ(0, tags.PutText(u"Locked", "", true));
  EXPECT_EQ(0, tags.itemCount());
  tags.PutBinary(u"Locked", "old", 3, kItemReadOnly);
  EXPECT_EQ(0, tags.PutWide(u"LOCKED", nullptr));
  EXPECT_EQ(0, tags.itemCount());
  tags.PutBinary(u"Locked", "old", 3, kItemReadOnly);
  EXPECT_EQ(0, tags.Drop(u"locked"));
  EXPECT_EQ(0, tags.itemCount());
}

// Valid indexes run from 0 to itemCount() - 1; -1 and 3 are refused. After a removal, later items
// shift down one place. Once "One" is gone, Drop of it returns -1.
TEST_F(Store, DropAtMovesLaterItemsDownInOrder) {
  tags.PutText(u"One", "1", true);
  tags.PutText(u"Two", "2", true);
  tags.PutText(u"Three", "3", true);
  EXPECT_EQ(-1, tags.DropAt(-1));
  EXPECT_EQ(-1, tags.DropAt(3));
  EXPECT_EQ(0, tags.DropAt(0));
  ASSERT_EQ(2, tags.itemCount());
  EXPECT_EQ(u"Two", Name(tags.ItemAt(0)));
  EXPECT_EQ(u"Three", Name(tags.ItemAt(1)));
  EXPECT_EQ(nullptr, tags.ItemAt(2));
  EXPECT_EQ(nullptr, tags.ItemAt(-1));
  EXPECT_EQ(-1, tags.Drop(u"One"));
  EXPECT_EQ(0, tags.DropAll());
  EXPECT_EQ(0, tags.itemCount());
  EXPECT_EQ(nullptr, tags.ItemAt(0));
}

// The value is compared byte for byte, so the leading 0 and the 0xFF must be stored as given, and
// the flags 0x2 must be kept unchanged.
TEST_F(Store, PutBinaryCopiesValueAndFlags) {
  const uint8_t value[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(0, tags.PutBinary(u"Cover", value, 4, 0x2));
  const TagItem* item = tags.ItemNamed(u"Cover");
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(4, item->valueSize());
  EXPECT_EQ(0x2u, item->flags());
  EXPECT_EQ(0, std::memcmp(value, item->value(), 4));
}

// The ANSI code page is pinned to 1252 for the test's scope. With false, "caf\xE9" is converted,
// and E9 becomes C3 A9. With true, the bytes are stored unchanged, even the invalid FF FE. PutWide
// encodes U+20AC as E2 82 AC with flags 0.
TEST_F(Store, PutTextConvertsAnsiToUtf8) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  ASSERT_EQ(0, tags.PutText(u"Title", "caf\xE9", false));
  EXPECT_EQ("caf\xC3\xA9", Value(tags.ItemNamed(u"Title")));
  ASSERT_EQ(0, tags.PutText(u"Album", "caf\xC3\xA9", true));  // UTF-8 byte for byte
  EXPECT_EQ("caf\xC3\xA9", Value(tags.ItemNamed(u"Album")));
  ASSERT_EQ(0, tags.PutText(u"Raw", "\xFF\xFE", true));  // not valid UTF-8, kept anyway
  EXPECT_EQ("\xFF\xFE", Value(tags.ItemNamed(u"Raw")));
  ASSERT_EQ(0, tags.PutWide(u"Wide", u"\u20AC"));
  EXPECT_EQ("\xE2\x82\xAC", Value(tags.ItemNamed(u"Wide")));
  EXPECT_EQ(0u, tags.ItemNamed(u"Wide")->flags());
}

TEST_F(Store, PutFixedTextCutsTrailingBlanksAndZeros) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  struct Row {
    std::string field;
    const char* expected;  // null: no item
    const char* why;
  };
  const Row rows[] = {
      {"abc" + std::string(27, ' '), "abc", "trailing blanks cut"},
      {std::string(30, ' '), nullptr, "only blanks: no item"},
      {std::string("ab\0cd   ", 8), "ab", "the text ends at the first zero"},
      {std::string("ab  \0cde", 8), "ab  ", "blanks before an embedded zero stay"},
      {std::string(" \0 \0", 4), nullptr, "blanks and zeros only: no item"},
      {"  lead", "  lead", "leading blanks stay"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9", "ANSI in, UTF-8 stored"},
  };
  // DropAll before each row, so a row that expects no item can check itemCount() == 0.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    tags.DropAll();
    EXPECT_EQ(0, tags.PutFixedText(u"F", row.field.data(), static_cast<int32_t>(row.field.size())));
    if (row.expected == nullptr) {
      EXPECT_EQ(0, tags.itemCount());
    } else {
      EXPECT_EQ(row.expected, Value(tags.ItemNamed(u"F")));
    }
  }
  // A full field with a byte after it: only width bytes are taken.
  const std::string full = std::string(30, 'x') + "OVERFLOW";
  // The width caps what is read: 30 'x' are kept and "OVERFLOW" is never seen.
  tags.PutFixedText(u"F", full.data(), 30);
  EXPECT_EQ(std::string(30, 'x'), Value(tags.ItemNamed(u"F")));
  EXPECT_EQ(0, tags.PutFixedText(u"F", nullptr, 30));
  EXPECT_EQ(0, tags.PutFixedText(u"F", "abc", 0));  // an empty field removes
  EXPECT_EQ(nullptr, tags.ItemNamed(u"F"));
}

// This builds names N000 to N255 from the digits of i; for example, i = 37 gives "N037". Once the
// store is full, new names are refused by both put kinds. A case-folded replace ("n000") still
// succeeds. Removing N255 frees a slot, and the next new name is appended at index kMaxItems - 1.
TEST_F(Store, RegressionA257thNameIsRefused) {
  for (int i = 0; i < kMaxItems; ++i) {
    const std::u16string name = u"N" + std::u16string(1, static_cast<char16_t>(u'0' + i / 100)) +
                                static_cast<char16_t>(u'0' + i / 10 % 10) +
                                static_cast<char16_t>(u'0' + i % 10);
    ASSERT_EQ(0, tags.PutText(name.c_str(), "v", true)) << i;
  }
  EXPECT_EQ(-1, tags.PutText(u"One more", "v", true));
  EXPECT_EQ(-1, tags.PutBinary(u"One more", "v", 1, 0));
  EXPECT_EQ(kMaxItems, tags.itemCount());
  EXPECT_EQ(nullptr, tags.ItemNamed(u"One more"));
  // Replacing and removing still work when the store is full.
  EXPECT_EQ(0, tags.PutText(u"n000", "w", true));
  EXPECT_EQ("w", Value(tags.ItemAt(0)));
  EXPECT_EQ(0, tags.PutText(u"N255", "", true));
  EXPECT_EQ(0, tags.PutText(u"One more", "v", true));
  EXPECT_EQ(u"One more", Name(tags.ItemAt(kMaxItems - 1)));
}

// The file holds an APE tag with one Album item. DropAll on the unscanned object leaves it
// unscanned. The first put loads the file's items before adding its own, so Album takes index 0
// and Title follows it.
TEST(StoreScanning, AnUnscannedObjectLoadsBeforeItsFirstPut) {
  MemoryFile file(test_support::Join({test_support::Audio(100), test_support::ApeTag({test_support::Item("Album", "x")})}));
  FileTags tags(&file, false);
  EXPECT_FALSE(tags.scanned());
  tags.DropAll();  // does not scan, nor keep the next operation from scanning
  EXPECT_FALSE(tags.scanned());
  ASSERT_EQ(0, tags.PutText(u"Title", "t", true));
  EXPECT_TRUE(tags.scanned());
  EXPECT_EQ(2, tags.itemCount());
  EXPECT_EQ(u"Album", Name(tags.ItemAt(0)));
}

// DropAt on an unscanned object returns -1 without reading the file. ItemAt, by contrast, scans
// and returns the loaded Album item.
TEST(StoreScanning, DropAtDoesNotScan) {
  MemoryFile file(test_support::Join({test_support::Audio(100), test_support::ApeTag({test_support::Item("Album", "x")})}));
  FileTags tags(&file, false);
  EXPECT_EQ(-1, tags.DropAt(0));
  EXPECT_FALSE(tags.scanned());
  EXPECT_EQ(0, file.reads);
  EXPECT_NE(nullptr, tags.ItemAt(0));  // ItemAt does
}

}  // namespace
}  // namespace orvane::tags
