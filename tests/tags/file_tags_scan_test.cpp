// Scan: which tags at the end of a file load, and what a damaged one gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"

namespace orvane::tags {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Footer;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;
using test_support::MemoryFile;

std::string Value(const TagItem* item) {
  return item ? std::string(reinterpret_cast<const char*>(item->value()), item->valueSize())
              : std::string("<none>");
}

// Name=value pairs in slot order, for compact expectations.
std::string Dump(FileTags& tags) {
  std::string out;
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const TagItem* item = tags.ItemAt(i);
    // Names are narrowed one unit at a time, which keeps the ASCII names used here intact.
    for (const char16_t* p = item->name(); *p; ++p) out += static_cast<char>(*p);
    out += "=" + Value(item) + ";";
  }
  return out;
}

TEST(Scan, FileWithoutTags) {
  MemoryFile file(Audio(500));
  FileTags tags(&file, true);
  EXPECT_TRUE(tags.scanned());
  EXPECT_EQ(0, tags.TagBytes());
  EXPECT_EQ(0, tags.itemCount());
  // -1 means no APE tag was found.
  EXPECT_EQ(-1, tags.apeVersion());
  EXPECT_FALSE(tags.hasId3v1());
}

TEST(Scan, Id3v1BlockLoadsInFieldMapOrder) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile file(Join({Audio(200), Id3v1({.title = "Caf\xE9", .artist = "Art", .album = "Alb",
                                            .year = "1999", .comment = "Com", .track = 7,
                                            .genre = 17, .pad = ' '})}));
  FileTags tags(&file, true);
  // The whole 128-byte block counts as tag.
  EXPECT_EQ(128, tags.TagBytes());
  EXPECT_TRUE(tags.hasId3v1());
  EXPECT_EQ(-1, tags.apeVersion());
  // Items come in the field map's order, not the block's; the 1252 title Caf\xE9 is stored as
  // UTF-8, and genre 17 reads as Rock.
  EXPECT_EQ("Artist=Art;Album=Alb;Title=Caf\xC3\xA9;Comment=Com;Year=1999;Track=7;Genre=Rock;",
            Dump(tags));
  // Fields loaded from the block carry flag 0.
  for (int32_t i = 0; i < tags.itemCount(); ++i) EXPECT_EQ(0u, tags.ItemAt(i)->flags());
}

TEST(Scan, RegressionId3v1EmptyFieldsTrackZeroAndGenre255AreNoItems) {
  // Track 0 and genre 255 are how a block says "none": they used to load as
  // the items "0" and "Undefined", which a rewrite then kept.
  MemoryFile file(Join({Audio(10), Id3v1({.title = std::string(30, ' '), .track = 0, .genre = 255})}));
  FileTags tags(&file, true);
  EXPECT_EQ("", Dump(tags));
}

TEST(Scan, RegressionId3v10CommentTakesItsLastTwoBytes) {
  // Byte 125 not zero: an ID3v1.0 block, whose comment is 30 bytes and which
  // has no track. It used to lose two letters and gain a track.
  Bytes block = Id3v1({.comment = std::string(28, 'c'), .zeroByte = 'z', .track = 3, .genre = 148});
  MemoryFile file(Join({Audio(10), block}));
  FileTags tags(&file, true);
  EXPECT_EQ("Comment=" + std::string(28, 'c') + "z\x03;Genre=Undefined;", Dump(tags));
}

TEST(Scan, ExactlyOneBlockIsAFileToo) {
  MemoryFile file(Id3v1({.title = "T"}));  // 128 bytes: Scan takes it (Strip does not)
  FileTags tags(&file, true);
  EXPECT_TRUE(tags.hasId3v1());
}

TEST(Scan, ShorterThanABlockHasNone) {
  Bytes bytes = Id3v1({.title = "T"});
  // Cut to 100 bytes, the file is smaller than a block.
  bytes.resize(100);
  MemoryFile file(bytes);
  FileTags tags(&file, true);
  EXPECT_FALSE(tags.hasId3v1());
  EXPECT_EQ(0, tags.itemCount());
}

TEST(Scan, ApeTagLoadsItemsInFileOrder) {
  MemoryFile file(Join({Audio(300), ApeTag({Item("Title", "T1"), Item("Cover", "\x01\x02", 0x2),
                                            Item("Artist", "A")})}));
  FileTags tags(&file, true);
  EXPECT_EQ(2000, tags.apeVersion());
  // The 32-byte footer plus three items of 16 bytes each.
  EXPECT_EQ(32 + 16 * 3, tags.TagBytes());
  EXPECT_FALSE(tags.hasId3v1());
  EXPECT_EQ("Title=T1;Cover=\x01\x02;Artist=A;", Dump(tags));
  // Flags come through per item: Cover keeps 0x2.
  EXPECT_EQ(0x2u, tags.ItemAt(1)->flags());
}

TEST(Scan, HeaderIsCountedNotRead) {
  // true adds a header before the items; the tag is version 1000.
  const Bytes tag = ApeTag({Item("Title", "T")}, true, 1000);
  MemoryFile file(Join({Audio(300), tag}));
  FileTags tags(&file, true);
  EXPECT_EQ(static_cast<int32_t>(tag.size()), tags.TagBytes());  // tagSize + 32
  EXPECT_EQ(1000, tags.apeVersion());
  EXPECT_EQ("Title=T;", Dump(tags));
}

TEST(Scan, RegressionApeTagBeforeAnId3v1BlockLoadsToo) {
  struct Row {
    const char* why;
    Bytes tags;
    std::string items;
    size_t tagBytes;
    int32_t apeVersion;
    int reads;
  };
  const std::string twoValues("A\0B", 3);
  const Bytes ape = ApeTag({Item("Title", "ape title"), Item("Artist", twoValues)});
  const Bytes withHeader = ApeTag({Item("Title", "h")}, true, 1000);
  const Bytes block = Id3v1({.title = "v1 title", .year = "1999", .track = 4, .genre = 17});
  const std::string blockItems = "Title=v1 title;Year=1999;Track=4;Genre=Rock;";
  const Row rows[] = {
      // APE values win; the block fills in what the APE tag lacks.
      {"APE then block", Join({ape, block}),
       "Title=ape title;Artist=" + twoValues + ";Year=1999;Track=4;Genre=Rock;", ape.size() + 128,
       2000, 4},
      {"APE with a header then block", Join({withHeader, block}),
       "Title=h;Year=1999;Track=4;Genre=Rock;", withHeader.size() + 128, 1000, 4},
      {"block alone", Join({Audio(40), block}), blockItems, 128, -1, 3},
      // In front of a block only a tag that can be there counts.
      {"footer too large for the file", Join({Footer(1000, 1), block}), blockItems, 128, -1, 3},
      {"footer below 32 bytes", Join({Footer(8, 1), block}), blockItems, 128, -1, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({Audio(300), row.tags}));
    FileTags tags(&file, true);
    EXPECT_EQ(row.items, Dump(tags)) << row.why;
    EXPECT_EQ(static_cast<int32_t>(row.tagBytes), tags.TagBytes()) << row.why;
    EXPECT_EQ(row.apeVersion, tags.apeVersion()) << row.why;
    EXPECT_TRUE(tags.hasId3v1()) << row.why;
    // A block alone takes 3 reads, because there is no APE item area to read.
    EXPECT_EQ(row.reads, file.reads) << row.why << ": block, lyrics trailer, footer, items";
  }
}

TEST(Scan, RegressionTagInsideAnApeTagIsNoBlock) {
  // A Comment of the right length puts "TAG" 128 bytes before the end: 96
  // bytes of it and the footer follow.
  const std::string comment = "Lead TAG" + std::string(93, 'c');
  const Bytes tag = ApeTag({Item("Title", "T"), Item("Comment", comment)});
  const Bytes file = Join({Audio(300), tag});
  ASSERT_EQ(0, std::memcmp(file.data() + file.size() - 128, "TAG", 3));
  MemoryFile memory(file);
  FileTags tags(&memory, true);
  // The TAG lies inside the APE tag's span, so it is not taken as a block.
  EXPECT_FALSE(tags.hasId3v1());
  EXPECT_EQ(2000, tags.apeVersion());
  EXPECT_EQ(static_cast<int32_t>(tag.size()), tags.TagBytes());
  EXPECT_EQ("Title=T;Comment=" + comment + ";", Dump(tags));
}

TEST(Scan, ClaimedHeaderIsCountedOnlyWhenItIsThere) {
  const Bytes items = Item("Title", "T");
  struct Row {
    const char* why;
    Bytes tag;
    int32_t tagBytes;
  };
  // 47 is the 15-byte Title=T item plus the 32-byte footer; a header adds 32 only when one of the
  // same version really stands before the items.
  const Row rows[] = {
      {"real header", ApeTag({items}, true), 47 + 32},
      {"flag, no header", Join({items, Footer(47, 1, 0x80000000)}), 47},
      {"header of another version", Join({Footer(47, 1, 0xA0000000, 1000), items,
                                          Footer(47, 1, 0x80000000)}), 47},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({Audio(300), row.tag}));
    FileTags tags(&file, true);
    EXPECT_EQ(row.tagBytes, tags.TagBytes());
    EXPECT_EQ("Title=T;", Dump(tags));
  }
}

TEST(Scan, RegressionHowTheLoadingEndedIsRecorded) {
  Bytes many;
  // 300 items overfill the store, which, as the row shows, reads 256 of them.
  for (int i = 0; i < 300; ++i) {
    const Bytes item = Item("Item" + std::to_string(i), "v");
    many.insert(many.end(), item.begin(), item.end());
  }
  const Bytes two = Join({Item("Title", "T"), Item("Album", "A")});
  struct Row {
    const char* why;
    Bytes tag;
    int failReadAt;
    ApeLoadEnd end;
    int32_t counted;
    int32_t read;
  };
  // counted is the footer's item count, and read is the number of items that reached the store.
  const Row rows[] = {
      {"whole", ApeTag({Item("Title", "T"), Item("Album", "A")}), 0, ApeLoadEnd::kComplete, 2, 2},
      {"300 items", Join({many, Footer(static_cast<int32_t>(many.size()) + 32, 300)}), 0,
       ApeLoadEnd::kStoreFull, 300, 256},
      {"a name that is not ASCII", ApeTag({Item("Title", "T"), Item("Tit\xC3\xA9", "x"),
                                           Item("Album", "A")}),
       0, ApeLoadEnd::kBadItem, 3, 1},
      {"a second item of a read-only name", ApeTag({Item("Title", "T", 1), Item("Title", "U")}), 0,
       ApeLoadEnd::kRefused, 2, 1},
      {"a name repeated in another case", ApeTag({Item("Title", "T"), Item("TITLE", "U")}), 0,
       ApeLoadEnd::kNameRepeated, 2, 1},
      {"items that cannot be read", ApeTag({Item("Title", "T")}), 3, ApeLoadEnd::kUnreadable, 1, 0},
      // The footer counts more than the area holds: nothing is left unread.
      {"area runs out first", Join({two, Footer(static_cast<int32_t>(two.size()) + 32, 9)}), 0,
       ApeLoadEnd::kComplete, 9, 2},
      {"no APE tag", Id3v1({.title = "T"}), 0, ApeLoadEnd::kNone, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({Audio(300), row.tag}));
    // failReadAt makes that numbered read fail, 3 being the item area after the block probe and
    // the footer; 0 fails none.
    file.failReadAt = row.failReadAt;
    FileTags tags(&file, true);
    EXPECT_EQ(row.end, tags.apeLoad().end);
    EXPECT_EQ(row.counted, tags.apeLoad().itemsCounted);
    EXPECT_EQ(row.read, tags.apeLoad().itemsRead);
    // stoppedEarly holds for every end except complete and none.
    EXPECT_EQ(row.end != ApeLoadEnd::kComplete && row.end != ApeLoadEnd::kNone,
              tags.apeLoad().stoppedEarly());
  }
}

TEST(Scan, HeaderRecordAtTheEndIsNotLoaded) {
  Bytes tag = ApeTag({Item("Title", "T")});
  // Overwrites the footer with a record whose flags mark it as a header, so no tag is found.
  std::copy_n(Footer(static_cast<int32_t>(tag.size()), 1, 0x60000000).begin(), 32, tag.end() - 32);
  MemoryFile file(Join({Audio(300), tag}));
  FileTags tags(&file, true);
  EXPECT_EQ(0, tags.TagBytes());
  EXPECT_EQ(-1, tags.apeVersion());
}

TEST(Scan, FooterWithNoItemsIsRecorded) {
  // The footer counts no items, so nothing loads, yet its size and version are recorded.
  MemoryFile file(Join({Audio(300), Item("Title", "T"), Footer(43, 0)}));
  FileTags tags(&file, true);
  EXPECT_EQ(43, tags.TagBytes());
  EXPECT_EQ(2000, tags.apeVersion());
  EXPECT_EQ(0, tags.itemCount());
}

TEST(Scan, LoadingStopsAtTheFirstBadItem) {
  MemoryFile file(Join({Audio(300), Item("Title", "T"), Item("Bad\x80", "x"), Item("Album", "A"),
                        Footer(32 + 15 + 14 + 15, 3)}));
  FileTags tags(&file, true);
  EXPECT_EQ("Title=T;", Dump(tags));
  EXPECT_EQ(32 + 15 + 14 + 15, tags.TagBytes());
}

TEST(Scan, FooterCountingMoreItemsThanThereAre) {
  const Bytes items = Join({Item("Title", "T"), Item("Album", "A")});
  // The footer counts 9 but the area holds 2: both load, and loading ends with the area.
  MemoryFile file(Join({Audio(300), items, Footer(static_cast<int32_t>(items.size()) + 32, 9)}));
  FileTags tags(&file, true);
  EXPECT_EQ("Title=T;Album=A;", Dump(tags));
}

TEST(Scan, FooterCountingFewerItemsLoadsThatMany) {
  const Bytes items = Join({Item("Title", "T"), Item("Album", "A")});
  // A count of 1 loads only the first item, though the area holds two.
  MemoryFile file(Join({Audio(300), items, Footer(static_cast<int32_t>(items.size()) + 32, 1)}));
  FileTags tags(&file, true);
  EXPECT_EQ("Title=T;", Dump(tags));
}

TEST(Scan, EmptyValueRemovesAnEarlierItemOfTheName) {
  MemoryFile file(Join({Audio(300), ApeTag({Item("Title", "T"), Item("Album", "A"), Item("Title", "")})}));
  FileTags tags(&file, true);
  // The empty Title removes the earlier Title, and Album stays.
  EXPECT_EQ("Album=A;", Dump(tags));
  // The name in another case is a second spelling: the loading stops there.
  MemoryFile other(Join({Audio(300), ApeTag({Item("Title", "T"), Item("Album", "A"), Item("TITLE", "")})}));
  FileTags otherTags(&other, true);
  EXPECT_EQ("Title=T;Album=A;", Dump(otherTags));
  EXPECT_EQ(ApeLoadEnd::kNameRepeated, otherTags.apeLoad().end);
}

TEST(Scan, SecondItemOfAReadOnlyNameEndsTheLoading) {
  // Title is read-only here (flag 1), so a second item named title in any case ends the loading,
  // and Album never loads.
  MemoryFile file(Join({Audio(300), ApeTag({Item("Title", "T", 1), Item("title", "U"),
                                            Item("Album", "A")})}));
  FileTags tags(&file, true);
  EXPECT_EQ("Title=T;", Dump(tags));
}

TEST(Scan, ReadFailuresFindNothing) {
  const Bytes bytes = Join({Audio(300), ApeTag({Item("Title", "T")})});
  struct Row {
    const char* why;
    int failReadAt;
    int shortReadAt;
    int32_t tagBytes;  // what is recorded
    int items;
  };
  // Reads run in order: ID3v1 probe (1), footer (2), item area (3); failReadAt makes one fail, and
  // shortReadAt makes one return less than asked.
  const Row rows[] = {
      {"ID3v1 probe fails", 1, 0, 47, 1},  // the APE probe still runs
      {"footer read fails", 2, 0, 0, 0},
      {"footer read short", 0, 2, 0, 0},
      {"item area read fails", 3, 0, 47, 0},  // recorded and counted, no items
      {"item area read short", 0, 3, 47, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(bytes);
    file.failReadAt = row.failReadAt;
    file.shortReadAt = row.shortReadAt;
    FileTags tags(&file, true);
    EXPECT_EQ(row.tagBytes, tags.TagBytes());
    EXPECT_EQ(row.items, tags.itemCount());
  }
}

TEST(Scan, ShortId3v1ReadFindsNoBlock) {
  MemoryFile file(Join({Audio(300), Id3v1({.title = "T"})}));
  // The first read, the block probe, comes back short.
  file.shortReadAt = 1;
  FileTags tags(&file, true);
  EXPECT_FALSE(tags.hasId3v1());
}

TEST(Scan, LeavesThePositionWhereItWas) {
  for (const Bytes& bytes : {Audio(300), Join({Audio(300), Id3v1({.title = "T"})}),
                             Join({Audio(300), ApeTag({Item("Title", "T")})})}) {
    MemoryFile file(bytes);
    // Starting at 123 shows that both the construction scan and a later one put the position back.
    file.position = 123;
    FileTags tags(&file, true);
    EXPECT_EQ(123, file.position);
    tags.Scan();
    EXPECT_EQ(123, file.position);
  }
}

TEST(Scan, RescanEmptiesTheStoreFirst) {
  MemoryFile file(Join({Audio(300), ApeTag({Item("Title", "T")})}));
  FileTags tags(&file, true);
  // The uncommitted put is dropped when the store is emptied by the rescan.
  tags.PutText(u"Album", "not committed", true);
  EXPECT_EQ(0, tags.Scan());
  EXPECT_EQ("Title=T;", Dump(tags));
}

TEST(Scan, RegressionTagSizeBelow32IsCountedWithoutAnItemArea) {
  // Sizes too small to hold the footer, including a negative one, are still recorded as TagBytes.
  for (int32_t tagSize : {0, 8, 31, -100}) {
    MemoryFile file(Join({Audio(300), Footer(tagSize, 3)}));
    FileTags tags(&file, true);
    EXPECT_EQ(tagSize, tags.TagBytes()) << tagSize;
    EXPECT_EQ(2000, tags.apeVersion());
    EXPECT_EQ(0, tags.itemCount());
    EXPECT_EQ(2, file.reads) << "no item area is read";
  }
}

TEST(Scan, RegressionItemAreaLargerThanTheFileIsNotRead) {
  const Bytes items = Item("Title", "T");
  // The largest size that fits is the whole file: 300 bytes of audio plus the item and the footer.
  const auto fits = static_cast<int32_t>(300 + items.size() + 32);
  MemoryFile file(Join({Audio(300), items, Footer(fits + 1, 1)}));
  FileTags tags(&file, true);
  EXPECT_EQ(fits + 1, tags.TagBytes());
  // One byte more than the file: the size is recorded, but the area is not read, so there are only
  // two reads.
  EXPECT_EQ(0, tags.itemCount());
  EXPECT_EQ(2, file.reads);
  MemoryFile whole(Join({Audio(300), items, Footer(fits, 1)}));  // the tag may be the whole file
  FileTags wholeTags(&whole, true);
  // A size of exactly the file: the item area is read, as a third read.
  EXPECT_EQ(3, whole.reads);
}

TEST(Scan, RegressionA257thItemEndsTheLoading) {
  Bytes items;
  int32_t count = 0;
  for (int i = 0; i < 300; ++i, ++count) {
    const Bytes item = Item("Item" + std::to_string(i), "v");
    items.insert(items.end(), item.begin(), item.end());
  }
  MemoryFile file(Join({Audio(10), items, Footer(static_cast<int32_t>(items.size()) + 32, count)}));
  FileTags tags(&file, true);
  // Only kMaxItems (256) load, so Item255 is the last and Item256 is left out.
  EXPECT_EQ(kMaxItems, tags.itemCount());
  EXPECT_EQ("v", Value(tags.ItemNamed(u"Item255")));
  EXPECT_EQ(nullptr, tags.ItemNamed(u"Item256"));
}

TEST(Scan, RegressionFileOfUnknownSizeShowsNoTags) {
  // The end of such a file cannot be reached with 32-bit seeks: the reads
  // would land at the current position, here the start of a tag-like file.
  MemoryFile file(Join({Id3v1({.title = "T"}), Audio(300)}));
  file.sizeUnknown = true;
  FileTags tags(&file, true);
  EXPECT_FALSE(tags.hasId3v1());
  EXPECT_EQ(0, tags.itemCount());
  // Not even the block at the start is read.
  EXPECT_EQ(0, file.reads);
}

}  // namespace
}  // namespace orvane::tags
