// Strip, Commit and their helpers: what is cut, what is appended, and that
// nothing in front of the old tags ever changes.
#include <gtest/gtest.h>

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
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, row.tags}));
    FileTags tags(&file, false);
    EXPECT_EQ(0, tags.Strip(false));
    EXPECT_EQ(kAudio, file.bytes);
  }
}

TEST(Strip, LeavesWhatIsNoTag) {
  struct Row {
    const char* why;
    Bytes bytes;
    int32_t result;  // -1: an APE record that is not a whole tag is refused
  };
  Bytes newer = Join({kAudio, ApeTag({Item("Title", "T")}, false, 2001)});
  const Row rows[] = {
      {"version 2001", newer, -1},
      {"exactly 128 bytes starting TAG", Id3v1({.title = "T"}), 0},
      {"a footer in a 32-byte file", Footer(32, 0), 0},
      {"a footer in a 20-byte file", Head(Footer(20, 0), 20), 0},
      {"tagSize too large for the checks", Join({kAudio, Footer(16777249, 0)}), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(row.bytes);
    FileTags tags(&file, false);
    EXPECT_EQ(row.result, tags.Strip(false)) << row.why;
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

TEST(Strip, RegressionTagInsideAnApeTagGoesWithTheTag) {
  // A Comment of the right length puts "TAG" 128 bytes before the end of a
  // tag that ends the file. Those 128 bytes used to be cut as a block, and
  // the rest of the tag stayed glued to the audio.
  const std::string comment = "Lead TAG" + std::string(93, 'c');
  const Bytes before = Join({kAudio, ApeTag({Item("Comment", comment)})});
  ASSERT_EQ(test_support::Text("TAG"), Bytes(before.end() - 128, before.end() - 125));
  MemoryFile file(before);
  FileTags tags(&file, false);
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(kAudio, file.bytes);

  // A commit leaves the audio and one new tag.
  MemoryFile again(before);
  FileTags againTags(&again, true);
  ASSERT_EQ(0, againTags.PutText(u"Title", "New", true));
  EXPECT_EQ(0, againTags.Commit(false));
  EXPECT_EQ(Join({kAudio, ApeTag({Item("Title", "New"), Item("Comment", comment)}, true)}),
            again.bytes);
}

TEST(Strip, RegressionALoneHeaderRecordIsNotCutAHeaderExtentIs) {
  // A header record at the end claims items behind it that are not there:
  // cutting what it claims took audio.
  const Bytes lone = Join({kAudio, Item("Title", "T"), Footer(47, 1, 0x20000000)});
  MemoryFile file(lone);
  FileTags tags(&file, false);
  EXPECT_EQ(-1, tags.Strip(false));
  EXPECT_EQ(lone, file.bytes);

  MemoryFile header(Join({kAudio, ApeTag({Item("Title", "T")}, true)}));
  FileTags headerTags(&header, false);
  EXPECT_EQ(0, headerTags.Strip(false));  // tagSize + 32
  EXPECT_EQ(kAudio, header.bytes);
}

TEST(Strip, RegressionFooterExtentsThatCannotBeATagCutNoAudio) {
  struct Row {
    const char* why;
    Bytes tail;  // after kAudio
    int32_t result;
    Bytes left;  // what stays after kAudio
  };
  const Bytes item = Item("Title", "T");
  const Bytes realHeader = Footer(47, 1, 0xA0000000);
  const Bytes noHeader = Join({item, Footer(47, 1, 0x80000000)});
  const Bytes otherVersion = Join({Footer(47, 1, 0xA0000000, 2001), item, Footer(47, 1, 0x80000000)});
  const Bytes wrongMagic =
      Join({Footer(47, 1, 0xA0000000, 2000, "APETAGEx"), item, Footer(47, 1, 0x80000000)});
  const Row rows[] = {
      {"tagSize 1", Footer(1, 0), -1, Footer(1, 0)},
      {"tagSize 16", Footer(16, 0), -1, Footer(16, 0)},
      {"tagSize 31", Footer(31, 0), -1, Footer(31, 0)},
      {"tagSize 32: a tag of no items", Footer(32, 0), 0, {}},
      // The flag claims a header; the 32 bytes in front are audio. The tag
      // is not whole, so nothing goes.
      {"header flag, no header", noHeader, -1, noHeader},
      {"header of another version", otherVersion, -1, otherVersion},
      {"header with a wrong magic", wrongMagic, -1, wrongMagic},
      {"real header", Join({realHeader, item, Footer(47, 1, 0x80000000)}), 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, row.tail}));
    FileTags tags(&file, true);
    EXPECT_EQ(row.result, tags.Strip(false)) << row.why;
    EXPECT_EQ(Join({kAudio, row.left}), file.bytes) << row.why;
  }
  // The whole file is the tag but for the claimed header, which is not there.
  const Bytes whole = Join({kAudio, Footer(static_cast<int32_t>(kAudio.size()) + 32, 0, 0x80000000)});
  MemoryFile wholeFile(whole);
  FileTags wholeTags(&wholeFile, false);
  EXPECT_EQ(-1, wholeTags.Strip(false));
  EXPECT_EQ(whole, wholeFile.bytes);
}

TEST(Strip, KeepsThePositionAndRescansWhenAsked) {
  MemoryFile file(Join({kAudio, ApeTag({Item("Title", "T")}), Id3v1({.title = "x"})}));
  file.position = 77;
  FileTags tags(&file, true);
  ASSERT_EQ(47 + 128, tags.TagBytes());
  EXPECT_EQ(0, tags.Strip(false));
  EXPECT_EQ(77, file.position);
  EXPECT_EQ(47 + 128, tags.TagBytes());  // the record stays until a scan
  EXPECT_EQ(1, tags.itemCount());  // the block's track 0 and genre 255 are no items

  MemoryFile again(Join({kAudio, ApeTag({Item("Album", "A")}), Id3v1({}), ApeTag({Item("Title", "T")})}));
  FileTags rescanned(&again, true);
  EXPECT_EQ(0, rescanned.Strip(true));
  EXPECT_EQ(0, rescanned.TagBytes());
  EXPECT_EQ(0, rescanned.itemCount());
}

TEST(Strip, FailedTruncation) {
  // All the tags go in one cut: when it fails, every one of them stays.
  struct Row {
    const char* why;
    Bytes tags;
    int failTruncateAt;
    Bytes left;  // what stays after kAudio
  };
  const Bytes ape = ApeTag({Item("Title", "T")});
  const Bytes v1 = Id3v1({});
  const Row rows[] = {
      {"APE then ID3v1", Join({ape, v1}), 1, Join({ape, v1})},
      {"ID3v1 then APE", Join({v1, ape}), 1, Join({v1, ape})},
      {"three deep", Join({ape, v1, ape}), 1, Join({ape, v1, ape})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, row.tags}));
    file.failTruncateAt = row.failTruncateAt;
    file.position = 5;
    FileTags tags(&file, true);
    tags.PutText(u"Kept", "k", true);
    EXPECT_EQ(-1, tags.Strip(true));
    EXPECT_EQ(Join({kAudio, row.left}), file.bytes);
    EXPECT_EQ(5, file.position);
    EXPECT_NE(nullptr, tags.ItemNamed(u"Kept")) << "no rescan after a failure";
  }
}

TEST(Strip, ReadFailureCutsNothing) {
  // What could not be read may be a tag or audio: Strip refuses.
  for (int failReadAt : {1, 2}) {
    MemoryFile file(Join({kAudio, Id3v1({})}));
    file.failReadAt = failReadAt;
    FileTags tags(&file, false);
    EXPECT_EQ(-1, tags.Strip(false)) << failReadAt;
    EXPECT_EQ(Join({kAudio, Id3v1({})}), file.bytes) << failReadAt;
  }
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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes bytes = Join({kAudio, row.footer});
    MemoryFile file(bytes);
    FileTags tags(&file, false);
    EXPECT_EQ(-1, tags.Strip(false)) << row.why;
    EXPECT_EQ(bytes, file.bytes) << row.why << ": neither cut nor lengthened";
    EXPECT_EQ(0, file.truncates) << row.why;
  }
  // A block in front of such a footer is not reached either: the stripping ends.
  const Bytes stacked = Join({kAudio, Id3v1({}), Footer(0, 0)});
  MemoryFile file(stacked);
  FileTags tags(&file, false);
  EXPECT_EQ(-1, tags.Strip(false));
  EXPECT_EQ(stacked, file.bytes);
}

TEST(Strip, RegressionAFooterAsLargeAsTheFileTakesNothing) {
  // Its "items" are the audio, which does not decode as items: Strip used to
  // empty the file, though a set refused the same file.
  const Bytes bytes = Join({kAudio, Footer(static_cast<int32_t>(kAudio.size()) + 32, 0)});
  MemoryFile file(bytes);
  FileTags tags(&file, false);
  EXPECT_EQ(-1, tags.Strip(false));
  EXPECT_EQ(bytes, file.bytes);
  // A file that is one whole tag and nothing else goes whole.
  const Bytes onlyATag = ApeTag({Item("Title", "T")});
  MemoryFile tagged(onlyATag);
  FileTags taggedTags(&tagged, false);
  EXPECT_EQ(0, taggedTags.Strip(false));
  EXPECT_TRUE(tagged.bytes.empty());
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

// The header in front of the items is what lets FFmpeg's MP3 demuxer step
// over the tag instead of decoding it as audio.
TEST(Commit, OneItemAppendsHeaderItemAndFooter) {
  MemoryFile file(kAudio);
  file.position = 9;
  FileTags tags(&file, true);
  ASSERT_EQ(0, tags.PutText(u"Title", "abc", true));
  EXPECT_EQ(0, tags.Commit(false));
  EXPECT_EQ(Join({kAudio, Footer(49, 1, 0xE0000000, 2000), Item("Title", "abc"),
                  Footer(49, 1, 0xC0000000, 2000)}),
            file.bytes);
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
  EXPECT_EQ(Join({kAudio, Footer(32 + 66, 3, 0xE0000000), items, Footer(32 + 66, 3, 0xC0000000)}),
            file.bytes);
  EXPECT_EQ(u"Track", std::u16string(tags.ItemAt(0)->name()));
  EXPECT_EQ(u"Year", std::u16string(tags.ItemAt(1)->name()));
  EXPECT_EQ(u"Title", std::u16string(tags.ItemAt(2)->name()));
}

TEST(Commit, ReplacesApeAndId3v1AndKeepsEverythingInFront) {
  const Bytes old = Join({ApeTag({Item("Album", "Old album"), Item("Title", "Old")}, true),
                          Id3v1({.title = "v1", .genre = 17})});
  MemoryFile file(Join({kAudio, old}));
  FileTags tags(&file, false);
  tags.Scan();
  tags.PutText(u"Title", "New", true);
  EXPECT_EQ(0, tags.Commit(false));
  EXPECT_EQ(kAudio, Head(file.bytes, kAudio.size()));
  MemoryFile after(file.bytes);
  FileTags check(&after, true);
  EXPECT_EQ(2000, check.apeVersion());
  EXPECT_FALSE(check.hasId3v1());
  EXPECT_EQ(static_cast<int32_t>(file.bytes.size() - kAudio.size()), check.TagBytes());
  ASSERT_NE(nullptr, check.ItemNamed(u"Title"));
  EXPECT_EQ(3, check.ItemNamed(u"Title")->valueSize());
  ASSERT_NE(nullptr, check.ItemNamed(u"Album"));  // from the APE tag in front of the block
  EXPECT_EQ(9, check.ItemNamed(u"Album")->valueSize());
  EXPECT_NE(nullptr, check.ItemNamed(u"Genre"));  // from the block
}

TEST(Commit, RegressionApeItemsUnderAnId3v1BlockSurviveACommit) {
  // The usual layout of a tagged file: the block repeats what fits of the
  // APE tag. A commit used to keep the block's fields only.
  const std::string title = "A title longer than the thirty bytes of a block";
  const std::string artists = std::string("Bj\xC3\xB6rk") + '\0' + "Mark Bell";
  const Bytes cover = Item("Cover Art (Front)", std::string("c.jpg\0\xFF\xD8\xFF", 9), 0x2);
  MemoryFile file(Join({kAudio,
                        ApeTag({Item("Title", title), Item("Artist", artists),
                                Item("REPLAYGAIN_TRACK_GAIN", "-6.5 dB"), cover}),
                        Id3v1({.title = title.substr(0, 30), .artist = "Bj\xF6rk", .year = "1997",
                               .track = 3, .genre = 52})}));
  FileTags tags(&file, true);
  ASSERT_EQ(0, tags.PutText(u"Comment", "hello", true));
  ASSERT_EQ(0, tags.Commit(false));

  MemoryFile after(file.bytes);
  FileTags check(&after, true);
  EXPECT_FALSE(check.hasId3v1());
  auto value = [&](const char16_t* name) {
    const TagItem* item = check.ItemNamed(name);
    return item ? std::string(reinterpret_cast<const char*>(item->value()), item->valueSize())
                : std::string("<none>");
  };
  EXPECT_EQ(title, value(u"Title"));
  EXPECT_EQ(artists, value(u"Artist"));
  EXPECT_EQ("-6.5 dB", value(u"REPLAYGAIN_TRACK_GAIN"));
  EXPECT_EQ(std::string("c.jpg\0\xFF\xD8\xFF", 9), value(u"Cover Art (Front)"));
  ASSERT_NE(nullptr, check.ItemNamed(u"Cover Art (Front)"));
  EXPECT_EQ(0x2u, check.ItemNamed(u"Cover Art (Front)")->flags());
  EXPECT_EQ("hello", value(u"Comment"));
  // Fields that only the block held come over.
  EXPECT_EQ("1997", value(u"Year"));
  EXPECT_EQ("3", value(u"Track"));
  EXPECT_EQ("Electronic", value(u"Genre"));
  EXPECT_EQ(8, check.itemCount());
}

TEST(CommitKinds, EachKindAskedForIsWrittenAndNoOther) {
  // A file that lame tagged keeps its ID3v1 block through an edit instead of
  // seeing it turned into an APE tag; one with both keeps both.
  const Bytes apeOnly = ApeTag({Item("Title", "Old")}, true);
  const Bytes blockOnly = Id3v1({.title = "Old", .track = 2});
  const struct {
    Bytes tail;
    bool ape;
    bool id3v1;
    Bytes expected;
    const char* why;
  } rows[] = {
      {Join({apeOnly, blockOnly}), true, true,
       Join({ApeTag({Item("Track", "2"), Item("Title", "New")}, true),
             Id3v1({.title = "New", .track = 2})}),
       "both kinds stay, the block rebuilt from the items"},
      {blockOnly, false, true, Id3v1({.title = "New", .track = 2}), "a lone block stays a block"},
      {apeOnly, true, false, ApeTag({Item("Title", "New")}, true), "a lone APE tag gets no block"},
      {Bytes(), true, true,
       Join({ApeTag({Item("Title", "New")}, true), Id3v1({.title = "New"})}),
       "both kinds named for an untagged file"},
      {Join({apeOnly, blockOnly}), false, false, Bytes(), "no kind asked for cuts them all"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, row.tail}));
    FileTags tags(&file, true);
    ASSERT_EQ(0, tags.PutText(u"Title", "New", true));
    ASSERT_EQ(0, tags.CommitKinds(row.ape, row.id3v1));
    EXPECT_EQ(Join({kAudio, row.expected}), file.bytes);
  }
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
    int failWriteAt;
    bool failWrites;
    int shortWriteBy;
    int shortWriteAt;
    int32_t result;
    Bytes left;  // the file afterwards
  };
  const Bytes old = ApeTag({Item("Title", "Old")});
  const Bytes partial = Head(ApeTag({Item("Title", "New")}, true), 71);
  const Row rows[] = {
      {"truncation fails: nothing changes", 1, 0, false, 0, 0, -1, Join({kAudio, old})},
      {"write fails: the old tag goes back", 0, 1, false, 0, 0, platform::kWriteShort,
       Join({kAudio, old})},
      {"write short: cut back, the old tag goes back", 0, 0, false, 10, 1, platform::kWriteShort,
       Join({kAudio, old})},
      // The old tag cannot be put back either: the file ends with its audio.
      {"every write fails", 0, 0, true, 0, 0, platform::kWriteShort, kAudio},
      {"every write short", 0, 0, false, 10, 0, platform::kWriteShort, kAudio},
      // When the cut back fails too, a part of the new tag stays, and the old
      // tag goes behind it: the file still ends in it.
      {"write short, cut back fails", 2, 0, false, 10, 1, platform::kWriteShort,
       Join({kAudio, partial, old})},
      // And when that write fails too, the old tag is not put back half.
      {"write short, cut back fails, every write short", 2, 0, false, 10, 0,
       platform::kWriteShort, Join({kAudio, partial})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({kAudio, old}));
    file.failTruncateAt = row.failTruncateAt;
    file.failWriteAt = row.failWriteAt;
    file.failWrites = row.failWrites;
    file.shortWriteBy = row.shortWriteBy;
    file.shortWriteAt = row.shortWriteAt;
    file.position = 21;
    FileTags tags(&file, true);
    tags.PutText(u"Title", "New", true);
    EXPECT_EQ(row.result, tags.Commit(false));
    EXPECT_EQ(row.left, file.bytes);
    EXPECT_EQ(21, file.position);
  }
}

TEST(Commit, RegressionFailedWriteLeavesNoPartOfATag) {
  // A full disk: 20 bytes of the new tag used to stay between the audio and
  // every later tag, where no strip ever found them.
  const Bytes old = Join({ApeTag({Item("Title", "Old"), Item("Album", "Kept")}, true),
                          Id3v1({.title = "Old"})});
  for (bool asId3v1 : {false, true}) {
    MemoryFile file(Join({kAudio, old}));
    file.shortWriteBy = 108;  // 20 bytes of a 128-byte block or of the APE tag go out
    FileTags tags(&file, true);
    tags.PutText(u"Title", std::string(60, 'n').c_str(), true);
    EXPECT_EQ(platform::kWriteShort, tags.Commit(asId3v1)) << asId3v1;
    EXPECT_EQ(kAudio, file.bytes) << asId3v1;  // the restore is short as well
    file.shortWriteBy = 0;
    EXPECT_EQ(0, tags.Commit(false));
    MemoryFile after(file.bytes);
    FileTags check(&after, true);
    EXPECT_EQ(static_cast<int32_t>(file.bytes.size() - kAudio.size()), check.TagBytes());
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

TEST(Commit, RegressionNoTagGoesBehindATagTooLargeToLoad) {
  // Such a tag comes from another tagger (we never write one: see
  // RegressionTagAboveTheAcceptedSizeIsNotWritten).
  const std::string big(16777216, 'b');  // item area beyond 16 MiB with the name
  const Bytes written = Join({kAudio, ApeTag({Item("Big", big)})});
  ASSERT_EQ(kAudio.size() + 16777216 + 12 + 32, written.size());

  // "TAG" 128 bytes before the end of it is no block either.
  const struct {
    Bytes tail;
    const char* why;
  } rows[] = {
      {Bytes{}, "nothing behind it"},
      {Id3v1({.title = "v1"}), "an ID3v1 block behind it"},
      {ApeTag({Item("Title", "T")}), "an APE tag behind it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes& tail = row.tail;
    MemoryFile behind(Join({written, tail}));
    FileTags again(&behind, true);
    EXPECT_EQ(16777216 + 12 + 32, again.OversizeApeTag());
    EXPECT_EQ(nullptr, again.ItemNamed(u"Big"));  // not loaded
    again.PutText(u"Title", "T2", true);
    for (bool asId3v1 : {false, true}) {
      EXPECT_EQ(-1, again.Commit(asId3v1));
      EXPECT_EQ(Join({written, tail}), behind.bytes) << "the file is untouched";
    }
    EXPECT_EQ(0, behind.truncates);
    EXPECT_EQ(0, behind.writes);
    // An empty store cuts nothing either: the whole tags behind the large
    // one stay with it.
    again.DropAll();
    EXPECT_EQ(-1, again.Commit(false));
    EXPECT_EQ(Join({written, tail}), behind.bytes);
  }
  MemoryFile plain(Join({kAudio, ApeTag({Item("Title", "T")})}));
  FileTags plainTags(&plain, true);
  EXPECT_EQ(0, plainTags.OversizeApeTag());
}

TEST(Commit, RegressionTagAboveTheAcceptedSizeIsNotWritten) {
  const Bytes before = Join({kAudio, ApeTag({Item("Title", "T")})});
  struct Row {
    size_t valueBytes;
    int32_t expected;
    const char* why;
  };
  // Item area = 4 (size) + 4 (flags) + "Big" + NUL + value: 16 MiB exactly
  // is the largest a scan accepts.
  for (const Row& row : {Row{16777216 - 12, 0, "an item area of 16 MiB exactly: written"},
                         Row{16777216 - 11, -1, "one byte more: refused"},
                         Row{16777216, -1, "a value of 16 MiB: refused"}}) {
    SCOPED_TRACE(row.why);
    MemoryFile file(before);
    FileTags tags(&file, true);
    tags.DropAll();
    const std::string big(row.valueBytes, 'b');
    ASSERT_EQ(0, tags.PutBinary(u"Big", big.data(), static_cast<int32_t>(big.size()), 0x2));
    EXPECT_EQ(row.expected, tags.Commit(false));
    if (row.expected == 0) {
      FileTags again(&file, true);
      ASSERT_NE(nullptr, again.ItemNamed(u"Big")) << "a later scan finds what was written";
      EXPECT_EQ(0, again.OversizeApeTag());
    } else {
      EXPECT_EQ(before, file.bytes) << "the file is untouched";
      EXPECT_EQ(0, file.truncates);
      EXPECT_EQ(0, file.writes);
    }
  }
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

TEST(CommitId3v1, RegressionTextPutIntoAStoreWithoutApeTagIsNotDoubleEncoded) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutText(u"Artist", "Caf\xC3\xA9", true);
  EXPECT_EQ(0, tags.Commit(true));
  // The store made the UTF-8 itself: it reads it as UTF-8, not as two 1252
  // characters that every reader would show as "CafÃ©".
  const Bytes expected = Id3v1({.artist = "Caf\xE9"});
  EXPECT_EQ(Join({kAudio, expected}), file.bytes);
}

TEST(CommitId3v1, RegressionId3v1TextSurvivesRewritesUnchanged) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  const Bytes block = Id3v1({.title = "Caf\xE9 \x80", .artist = "\xC6sir", .track = 2, .genre = 8});
  MemoryFile file(Join({kAudio, block}));
  for (int round = 0; round < 3; ++round) {
    FileTags tags(&file, true);
    ASSERT_EQ(0, tags.Commit(true)) << round;
    EXPECT_EQ(Join({kAudio, block}), file.bytes) << round;  // C3 A9, C3 83 C2 A9, ... no more
  }
}

TEST(CommitId3v1, ValuesPutAsBytesStillReadByTheTagVersion) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile file(kAudio);
  FileTags tags(&file, true);
  tags.PutBinary(u"Artist", "Caf\xE9", 4, 0);  // no tag: ANSI, as a caller's bytes were
  EXPECT_EQ(0, tags.Commit(true));
  EXPECT_EQ(Join({kAudio, Id3v1({.artist = "Caf\xE9"})}), file.bytes);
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
  EXPECT_EQ(Join({kAudio, test_support::Text("xyz")}), file.bytes);
  EXPECT_EQ(3, file.position);
  file.failWrites = true;
  EXPECT_EQ(platform::kWriteShort, tags.AppendBytes("xyz", 3));
  EXPECT_EQ(Join({kAudio, test_support::Text("xyz")}), file.bytes);
  file.failWrites = false;
  file.shortWriteBy = 1;  // "ab" goes out and is taken back
  EXPECT_EQ(platform::kWriteShort, tags.AppendBytes("abc", 3));
  EXPECT_EQ(Join({kAudio, test_support::Text("xyz")}), file.bytes);
  EXPECT_EQ(3, file.position);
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
