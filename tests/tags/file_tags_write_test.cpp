// Strip, Commit and their helpers: what is cut, what is appended, and that
// nothing in front of the old tags ever changes.
#include <gtest/gtest.h>

#include <string>

#include "memory_file.h"
#include "platform/code_page.h"
#include "tag_bytes.h"
#include "tags/file_tags.h"

namespace orvane::tags {
namespace {

using testing::ApeTag;
using testing::Audio;
using testing::Bytes;
using testing::Footer;
using testing::Id3v1;
using testing::Item;
using testing::Join;
using testing::MemoryFile;

const Bytes kAudio = Audio(400);

Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

TEST(Strip, RemovesStackedTagsInAnyOrder) {
  struct Row {
    const char* why;
    Bytes tags;
  };
  const Row rows[] = {
      {"none", {}},
      {"ID3v1", Id3v1({.title = "T"})},
      {"APE", ApeTag({Item("Title", "T")})},
      {"APE then ID3v1", Join({ApeTag({Item("Title", "T")}), Id3v1({.title = "T"})})},
      {"ID3v1 then APE", Join({Id3v1({.title = "T"}), ApeTag({Item("Title", "T")})})},
      {"APE with header", ApeTag({Item("Title", "T")}, true)},
      {"three deep", Join({ApeTag({Item("A1", "1")}), Id3v1({}), ApeTag({Item("A2", "2")}, true),
                           Id3v1({})})},
      {"old version", ApeTag({Item("Title", "T")}, false, 1000)},
  };
  for (const Row& row : rows) {
    MemoryFile file(Join({kAudio, row.tags}));
    FileTags tags(&file, false);
    EXPECT_EQ(0, tags.Strip(false)) << row.why;
    EXPECT_EQ(kAudio, file.bytes) << row.why;
  }
}

TEST(Strip, LeavesWhatIsNoTag) {
  struct Row {
    const char* why;
    Bytes bytes;
  };
  Bytes newer = Join({kAudio, ApeTag({Item("Title", "T")}, false, 2001)});
  const Row rows[] = {
      {"version 2001", newer},
      {"exactly 128 bytes starting TAG", Id3v1({.title = "T"})},
      {"a footer in a 32-byte file", Footer(32, 0)},
      {"a footer in a 20-byte file", Head(Footer(20, 0), 20)},
      {"tagSize too large for the checks", Join({kAudio, Footer(16777249, 0)})},
  };
  for (const Row& row : rows) {
    MemoryFile file(row.bytes);
    FileTags tags(&file, false);
    EXPECT_EQ(0, tags.Strip(false)) << row.why;
    EXPECT_EQ(row.bytes, file.bytes) << row.why;
    EXPECT_EQ(0, file.truncates) << row.why;
  }
}

TEST(Strip, CutsWhatOnlyLooksLikeATag) {
  // "TAG" 128 bytes before the end is taken for a block: other readers do so.
  Bytes tail = Audio(128);
  std::memcpy(tail.data(), "TAG", 3);
  MemoryFile file(Join({kAudio, tail}));
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(kAudio, file.bytes);

  const Bytes with129 = Join({Audio(1), Id3v1({})});
  MemoryFile small(with129);
  FileTags smallTags(&small, false);
  EXPECT_EQ(0, smallTags.Strip(false));
  EXPECT_EQ(Audio(1), small.bytes);
}

TEST(Strip, CutsALoneHeaderRecordAndHeaderExtents) {
  MemoryFile file(Join({kAudio, Item("Title", "T"), Footer(47, 1, 0x20000000)}));
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(kAudio, file.bytes);

  MemoryFile header(Join({kAudio, Bytes(32, 0xAB), Item("Title", "T"), Footer(47, 1, 0x80000000)}));
  FileTags headerTags(&header, false);
  EXPECT_EQ(0, headerTags.Strip(false));  // tagSize + 32
  EXPECT_EQ(kAudio, header.bytes);
}

TEST(Strip, KeepsThePositionAndRescansWhenAsked) {
  MemoryFile file(Join({kAudio, ApeTag({Item("Title", "T")}), Id3v1({.title = "x"})}));
  file.position = 77;
  FileTags tags(&file, true);
  ASSERT_EQ(128, tags.TagBytes());
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(77, file.position);
  EXPECT_EQ(128, tags.TagBytes());  // the record stays until a scan
  EXPECT_EQ(3, tags.itemCount());

  MemoryFile again(Join({kAudio, ApeTag({Item("Album", "A")}), Id3v1({}), ApeTag({Item("Title", "T")})}));
  FileTags rescanned(&again, true);
  EXPECT_EQ(0, rescanned.Strip(true));
  EXPECT_EQ(0, rescanned.TagBytes());
  EXPECT_EQ(0, rescanned.itemCount());
}

TEST(Strip, FailedTruncation) {
  struct Row {
    const char* why;
    Bytes tags;
    int failTruncateAt;
    Bytes left;  // what stays after kAudio
  };
  const Bytes ape = ApeTag({Item("Title", "T")});
  const Bytes v1 = Id3v1({});
  const Row rows[] = {
      {"ID3v1 cut fails: nothing further", Join({ape, v1}), 1, Join({ape, v1})},
      {"APE cut fails after an ID3v1 cut", Join({ape, v1}), 2, ape},
      {"APE cut fails first", Join({v1, ape}), 1, Join({v1, ape})},
      {"second pass fails", Join({ape, v1, ape}), 2, Join({ape, v1})},
  };
  for (const Row& row : rows) {
    MemoryFile file(Join({kAudio, row.tags}));
    file.failTruncateAt = row.failTruncateAt;
    file.position = 5;
    FileTags tags(&file, true);
    tags.PutText(u"Kept", "k", true);
    EXPECT_EQ(-1, tags.Strip(true)) << row.why;
    EXPECT_EQ(Join({kAudio, row.left}), file.bytes) << row.why;
    EXPECT_EQ(5, file.position) << row.why;
    EXPECT_NE(nullptr, tags.ItemNamed(u"Kept")) << row.why << ": no rescan after a failure";
  }
}

TEST(Strip, ReadFailureCountsAsNoTag) {
  MemoryFile file(Join({kAudio, Id3v1({})}));
  file.failReadAt = 1;
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(Join({kAudio, Id3v1({})}), file.bytes);
}

TEST(Strip, RegressionFootersWithNoCutPositionEndTheStripping) {
  struct Row {
    const char* why;
    Bytes footer;
  };
  const Row rows[] = {
      {"extent zero", Footer(0, 0)},
      {"extent zero through the header bit", Footer(-32, 0, 0x80000000)},
      {"extent negative", Footer(-100, 0)},
      {"extent negative, wrapped", Footer(static_cast<int32_t>(0x80000020u), 0)},
      {"extent larger than the file", Footer(16777248, 0)},
      {"header makes it larger than the file", Footer(static_cast<int32_t>(kAudio.size()) + 32, 0,
                                                       0x80000000)},
  };
  for (const Row& row : rows) {
    const Bytes bytes = Join({kAudio, row.footer});
    MemoryFile file(bytes);
    FileTags tags(&file, false);
    EXPECT_EQ(0, tags.Strip(false)) << row.why;
    EXPECT_EQ(bytes, file.bytes) << row.why << ": neither cut nor lengthened";
    EXPECT_EQ(0, file.truncates) << row.why;
  }
  // A block in front of such a footer is not reached either: the stripping ends.
  const Bytes stacked = Join({kAudio, Id3v1({}), Footer(0, 0)});
  MemoryFile file(stacked);
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(stacked, file.bytes);
}

TEST(Strip, AFooterAsLargeAsTheFileTakesIt) {
  MemoryFile file(Join({kAudio, Footer(static_cast<int32_t>(kAudio.size()) + 32, 0)}));
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_TRUE(file.bytes.empty());
}

TEST(Strip, RegressionFileOfUnknownSizeIsNeverCut) {
  const Bytes bytes = Join({kAudio, ApeTag({Item("Title", "T")}), Id3v1({})});
  MemoryFile file(bytes);
  file.sizeUnknown = true;
  FileTags tags(&file, false);
  EXPECT_EQ(-1, tags.Strip(true));
  EXPECT_EQ(bytes, file.bytes);
  EXPECT_EQ(0, file.truncates);
}

TEST(Commit, OneItemAppendsFortyNineBytes) {
  MemoryFile file(kAudio);
  file.position = 9;
  FileTags tags(&file, true);
  ASSERT_EQ(0, tags.PutText(u"Title", "abc", true));
  EXPECT_EQ(0, tags.Commit(false));
  EXPECT_EQ(Join({kAudio, Item("Title", "abc"), Footer(49, 1, 0x40000000, 2000)}), file.bytes);
  EXPECT_EQ(9, file.position);
  EXPECT_EQ(1, file.writes);  // the whole tag in one write
}

TEST(Commit, ItemsGoOutByEncodedSizeAndStaySorted) {
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutText(u"Title", std::string(20, 't').c_str(), true);
  tags.PutText(u"Track", "1", true);
  tags.PutText(u"Year", "2024", true);
  EXPECT_EQ(0, tags.Commit(false));
  const Bytes items = Join({Item("Track", "1"), Item("Year", "2024"), Item("Title", std::string(20, 't'))});
  EXPECT_EQ(15 + 17 + 34, static_cast<int>(items.size()));
  EXPECT_EQ(Join({kAudio, items, Footer(32 + 66, 3)}), file.bytes);
  EXPECT_EQ(u"Track", std::u16string(tags.ItemAt(0)->name()));
  EXPECT_EQ(u"Year", std::u16string(tags.ItemAt(1)->name()));
  EXPECT_EQ(u"Title", std::u16string(tags.ItemAt(2)->name()));
}

TEST(Commit, ReplacesApeAndId3v1AndKeepsEverythingInFront) {
  const Bytes old = Join({ApeTag({Item("Album", "Old album"), Item("Title", "Old")}, true),
                          Id3v1({.title = "v1"})});
  MemoryFile file(Join({kAudio, old}));
  FileTags tags(&file, false);
  tags.Scan();  // the block wins: its items load
  tags.PutText(u"Title", "New", true);
  EXPECT_EQ(0, tags.Commit(false));
  EXPECT_EQ(kAudio, Head(file.bytes, kAudio.size()));
  MemoryFile after(file.bytes);
  FileTags check(&after, true);
  EXPECT_EQ(2000, check.apeVersion());
  EXPECT_EQ(static_cast<int32_t>(file.bytes.size() - kAudio.size()), check.TagBytes());
  ASSERT_NE(nullptr, check.ItemNamed(u"Title"));
  EXPECT_EQ(3, check.ItemNamed(u"Title")->valueSize());
  EXPECT_EQ(nullptr, check.ItemNamed(u"Album"));  // the APE tag behind the block was not loaded
  EXPECT_NE(nullptr, check.ItemNamed(u"Genre"));
}

TEST(Commit, EmptyStoreStripsAndWritesNothing) {
  MemoryFile file(Join({kAudio, ApeTag({Item("Title", "T")})}));
  FileTags tags(&file, true);
  tags.DropAll();
  EXPECT_EQ(0, tags.Commit(false));
  EXPECT_EQ(kAudio, file.bytes);
  EXPECT_EQ(0, file.writes);

  MemoryFile unscanned(Join({kAudio, Id3v1({.title = "T"})}));
  FileTags fresh(&unscanned, false);
  EXPECT_EQ(0, fresh.Commit(true));  // Commit does not scan: nothing to write
  EXPECT_EQ(kAudio, unscanned.bytes);
}

TEST(Commit, RecordOfTheOldTagsStaysUntilAScan) {
  MemoryFile file(Join({kAudio, Id3v1({.title = "T"})}));
  FileTags tags(&file, true);
  tags.PutText(u"Album", "A", true);
  ASSERT_EQ(0, tags.Commit(false));
  EXPECT_EQ(128, tags.TagBytes());
  EXPECT_TRUE(tags.hasId3v1());
  EXPECT_EQ(-1, tags.apeVersion());
}

TEST(Commit, Failures) {
  struct Row {
    const char* why;
    int failTruncateAt;
    bool failWrites;
    int shortWriteBy;
    int32_t result;
    Bytes left;  // the file afterwards
  };
  const Bytes old = ApeTag({Item("Title", "Old")});
  const Row rows[] = {
      {"truncation fails", 1, false, 0, -1, Join({kAudio, old})},
      {"write fails: the old tag is gone", 0, true, 0, platform::kWriteShort, kAudio},
      {"write short: what was written stays", 0, false, 10, platform::kWriteShort,
       Join({kAudio, Head(Join({Item("Title", "New"), Footer(49, 1)}), 39)})},
  };
  for (const Row& row : rows) {
    MemoryFile file(Join({kAudio, old}));
    file.failTruncateAt = row.failTruncateAt;
    file.failWrites = row.failWrites;
    file.shortWriteBy = row.shortWriteBy;
    FileTags tags(&file, true);
    tags.PutText(u"Title", "New", true);
    EXPECT_EQ(row.result, tags.Commit(false)) << row.why;
    EXPECT_EQ(row.left, file.bytes) << row.why;
  }
}

TEST(Commit, RegressionFileOfUnknownSizeIsNeverExtended) {
  const Bytes bytes = Join({kAudio, ApeTag({Item("Title", "T")})});
  for (bool asId3v1 : {false, true}) {
    MemoryFile file(bytes);
    FileTags tags(&file, true);
    tags.PutText(u"Title", "New", true);
    file.sizeUnknown = true;
    EXPECT_EQ(-1, tags.Commit(asId3v1));
    EXPECT_EQ(-1, tags.AppendBytes("x", 1));
    EXPECT_EQ(bytes, file.bytes);
    EXPECT_EQ(0, file.writes);
  }
}

TEST(Commit, TagTooLargeForLaterScansIsWrittenAndLeftInPlace) {
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  const std::string big(16777216, 'b');  // item area beyond 16 MiB with the name
  ASSERT_EQ(0, tags.PutBinary(u"Big", big.data(), static_cast<int32_t>(big.size()), 0x2));
  EXPECT_EQ(0, tags.Commit(false));
  const size_t firstSize = file.bytes.size();
  EXPECT_EQ(kAudio.size() + 16777216 + 12 + 32, firstSize);
  FileTags again(&file, true);
  EXPECT_EQ(0, again.TagBytes());  // not recognised
  again.PutText(u"Title", "T", true);
  EXPECT_EQ(0, again.Commit(false));
  EXPECT_EQ(firstSize + 15 + 32, file.bytes.size());
  EXPECT_EQ(kAudio, Head(file.bytes, kAudio.size()));
}

TEST(CommitId3v1, TrackAloneMakesABlock) {
  MemoryFile file(Join({kAudio, ApeTag({Item("Title", "T")})}));
  FileTags tags(&file, true);
  tags.DropAll();
  tags.PutText(u"Track", "12", true);
  EXPECT_EQ(0, tags.Commit(true));
  Bytes expected(128, 0);
  std::memcpy(expected.data(), "TAG", 3);
  expected[126] = 12;
  expected[127] = 255;
  EXPECT_EQ(Join({kAudio, expected}), file.bytes);
}

TEST(CommitId3v1, FieldsFromItems) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  // Loaded from a version-2000 tag, so the values read as UTF-8.
  MemoryFile file(Join({kAudio, ApeTag({Item("Other", "not in the block")})}));
  FileTags tags(&file, true);
  tags.PutText(u"title", std::string(31, 'T').c_str(), true);  // cut at 30
  tags.PutText(u"Artist", "Caf\xC3\xA9", true);                 // ANSI in the block
  tags.PutText(u"Album", std::string(30, 'A').c_str(), true);
  tags.PutText(u"Year", "19999", true);
  tags.PutText(u"Comment", std::string(40, 'c').c_str(), true);
  tags.PutText(u"Track", "300", true);
  tags.PutText(u"Genre", "synthpop", true);
  EXPECT_EQ(0, tags.Commit(true));
  const Bytes expected = Id3v1({.title = std::string(30, 'T'), .artist = "Caf\xE9",
                                .album = std::string(30, 'A'), .year = "1999",
                                .comment = std::string(28, 'c'), .track = 44, .genre = 147});
  EXPECT_EQ(Join({kAudio, expected}), file.bytes);
}

TEST(CommitId3v1, StoreNotLoadedFromAnApeTagReadsItsValuesAsAnsi) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutText(u"Artist", "Caf\xC3\xA9", true);
  EXPECT_EQ(0, tags.Commit(true));
  // The UTF-8 bytes are taken as two 1252 characters and go out unchanged.
  const Bytes expected = Id3v1({.artist = "Caf\xC3\xA9"});
  EXPECT_EQ(Join({kAudio, expected}), file.bytes);
}

TEST(BuildId3v1, EmptyStoreOrNoBlock) {
  MemoryFile file(kAudio);
  FileTags tags(&file, false);
  uint8_t block[128];
  std::memset(block, 0xEE, sizeof block);
  EXPECT_EQ(-1, tags.BuildId3v1(block));
  EXPECT_TRUE(tags.scanned());
  for (uint8_t b : block) EXPECT_EQ(0xEE, b);
  EXPECT_EQ(-1, tags.BuildId3v1(nullptr));
}

TEST(BuildId3v1, OverlongTrackAndGenreGiveTheirDefaults) {
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutText(u"Track", ("7" + std::string(300, ' ')).c_str(), true);
  tags.PutText(u"Genre", ("Rock" + std::string(300, ' ')).c_str(), true);
  uint8_t block[128];
  EXPECT_EQ(0, tags.BuildId3v1(block));
  EXPECT_EQ(0, block[126]);
  EXPECT_EQ(255, block[127]);
  EXPECT_EQ(0, block[125]);
}

TEST(AppendBytes, WritesAtTheEndAndKeepsThePosition) {
  MemoryFile file(kAudio);
  file.position = 3;
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.AppendBytes("xyz", 3));
  EXPECT_EQ(Join({kAudio, testing::Text("xyz")}), file.bytes);
  EXPECT_EQ(3, file.position);
  file.failWrites = true;
  EXPECT_EQ(platform::kWriteShort, tags.AppendBytes("xyz", 3));
}

TEST(SortItems, AscendingByEncodedSize) {
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutText(u"Longest", "xxxxxxxx", true);
  tags.PutText(u"Mid", "xxxx", true);
  tags.PutText(u"A", "x", true);
  tags.PutText(u"B", "x", true);  // same size as A: either order
  EXPECT_EQ(0, tags.SortItems());
  EXPECT_EQ(u"Longest", std::u16string(tags.ItemAt(3)->name()));
  EXPECT_EQ(u"Mid", std::u16string(tags.ItemAt(2)->name()));
  const std::u16string first = tags.ItemAt(0)->name();
  const std::u16string second = tags.ItemAt(1)->name();
  EXPECT_TRUE((first == u"A" && second == u"B") || (first == u"B" && second == u"A"));
}

}  // namespace
}  // namespace orvane::tags
