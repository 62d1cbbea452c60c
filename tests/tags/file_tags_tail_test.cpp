// The end of a file as Strip and Commit see it: only tags checked whole are
// ever cut; anything else among them makes both refuse and leave every byte.
// Lyrics3 blocks between an APE tag and an ID3v1 block, and the ID3v1 block's
// two versions, as Scan reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/memory_file.h"
#include "platform/byte_file.h"
#include "tests/support/tag_bytes.h"
#include "tags/file_tags.h"

namespace orvane::tags {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Footer;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;
using test_support::Lyrics3;
using test_support::MemoryFile;

const Bytes kAudio = Audio(1000);

// The text of an item as the store holds it, or "(none)".
std::string Value(FileTags& tags, const char16_t* name) {
  const TagItem* item = tags.ItemNamed(name);
  if (item == nullptr) return "(none)";
  return std::string(reinterpret_cast<const char*>(item->value()),
                     static_cast<size_t>(item->valueSize()));
}

TEST(FileTail, RegressionWhatIsNoWholeTagIsNeverCut) {
  const Bytes title = Item("Title", "T");
  // What a tagger that writes the header first leaves when it is stopped
  // after that write: mutagen's save does so.
  const Bytes loneHeader = Footer(static_cast<int32_t>(title.size()) + 32, 1, 0xA0000000);
  struct Row {
    const char* why;
    Bytes tail;  // after kAudio
    TailFault fault;
  };
  const Row rows[] = {
      {"a lone header", loneHeader, TailFault::kLoneApeHeader},
      {"a lone header under an ID3v1 block", Join({loneHeader, Id3v1({.title = "v1"})}),
       TailFault::kLoneApeHeader},
      {"a footer whose size claims the whole file",
       Footer(static_cast<int32_t>(kAudio.size()) + 32, 1), TailFault::kApeItemsDamaged},
      {"a footer of no items whose size claims the whole file",
       Footer(static_cast<int32_t>(kAudio.size()) + 32, 0), TailFault::kApeItemsDamaged},
      {"a footer claiming more than the file", Footer(static_cast<int32_t>(kAudio.size()) + 33, 0),
       TailFault::kApeBeyondFile},
      {"a footer of size 16", Footer(16, 0), TailFault::kApeFooterDamaged},
      {"a footer of size 0 under an ID3v1 block", Join({Footer(0, 0), Id3v1({})}),
       TailFault::kApeFooterDamaged},
      {"a negative item count", Join({title, Footer(47, -1)}), TailFault::kApeFooterDamaged},
      {"version 2001", ApeTag({title}, false, 2001), TailFault::kApeNewerVersion},
      {"a header claimed, none there", Join({title, Footer(47, 1, 0x80000000)}),
       TailFault::kApeHeaderMissing},
      {"a header of another size", Join({Footer(48, 1, 0xA0000000), title, Footer(47, 1, 0x80000000)}),
       TailFault::kApeHeaderMissing},
      {"bytes left over after the items", Join({title, Bytes(3, 0), Footer(50, 1)}),
       TailFault::kApeItemsDamaged},
      {"an item that cannot be decoded", Join({Item("Ti\x01le", "T"), Footer(47, 1)}),
       TailFault::kApeItemsDamaged},
      {"lyrics whose size is no number", Join({Lyrics3("IND0000210", "00001x"), Id3v1({})}),
       TailFault::kLyrics3Damaged},
      {"lyrics that do not begin where their size says",
       Join({Lyrics3("IND0000210", "000030"), Id3v1({})}), TailFault::kLyrics3Damaged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes bytes = Join({kAudio, row.tail});
    for (int op = 0; op < 3; ++op) {
      MemoryFile file(bytes);
      FileTags tags(&file, true);
      EXPECT_EQ(row.fault, tags.FindTailFault());
      tags.PutText(u"Title", "New", true);
      const int32_t result = op == 0 ? tags.Strip(true) : tags.Commit(op == 2);
      EXPECT_EQ(-1, result) << "operation " << op;
      EXPECT_EQ(bytes, file.bytes) << "operation " << op;
      EXPECT_EQ(0, file.truncates);
      EXPECT_EQ(0, file.writes);
    }
  }
}

TEST(FileTail, WholeTagsAreCut) {
  struct Row {
    const char* why;
    Bytes before;  // audio, or none
    Bytes tags;
  };
  const Bytes title = Item("Title", "T");
  const Row rows[] = {
      {"a tag that is the whole file", {}, ApeTag({title, Item("Album", "A")})},
      {"a tag with its header that is the whole file", {}, ApeTag({title}, true)},
      {"a tag of no items", kAudio, Footer(32, 0)},
      {"fewer items than counted, the area used up", kAudio, Join({title, Footer(47, 3)})},
      {"APE, Lyrics3, ID3v1", kAudio,
       Join({ApeTag({title}), Lyrics3("IND0000210LYR00005hello"), Id3v1({.title = "v1"})})},
      {"Lyrics3 and ID3v1 alone", kAudio, Join({Lyrics3("LYR00002la"), Id3v1({})})},
      {"stacked, lyrics under the last block", kAudio,
       Join({ApeTag({title}), Id3v1({}), ApeTag({title}, true), Lyrics3("LYR00001x"), Id3v1({})})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    MemoryFile file(Join({row.before, row.tags}));
    FileTags tags(&file, false);
    EXPECT_EQ(TailFault::kNone, tags.FindTailFault());
    EXPECT_EQ(0, tags.Strip(false));
    EXPECT_EQ(row.before, file.bytes);
    EXPECT_LE(file.truncates, 1) << "one cut";
  }
}

TEST(FileTail, RegressionApeTagInFrontOfLyrics3IsLoadedAndKept) {
  // As mutagen's own test file apev2-lyricsv2.mp3 is laid out. Scan used to
  // see only the block, and Commit put a new tag behind it that hid the old
  // APE items from every reader.
  const Bytes ape = ApeTag({Item("Title", "APE title"), Item("Lyricist", "Someone else")});
  const Bytes lyrics = Lyrics3("IND0000210LYR00011hello world");
  const Bytes block = Id3v1({.title = "v1 title", .artist = "v1 artist", .track = 3});
  MemoryFile file(Join({kAudio, ape, lyrics, block}));
  FileTags tags(&file, true);
  EXPECT_EQ(kApeVersionUtf8, tags.apeVersion());
  EXPECT_TRUE(tags.hasId3v1());
  EXPECT_EQ(static_cast<int32_t>(ape.size() + lyrics.size() + block.size()), tags.TagBytes());
  EXPECT_EQ("APE title", Value(tags, u"Title"));  // the APE item wins
  EXPECT_EQ("Someone else", Value(tags, u"Lyricist"));
  EXPECT_EQ("v1 artist", Value(tags, u"Artist"));  // the block fills in
  EXPECT_EQ("3", Value(tags, u"Track"));

  // The lyrics keep their place between the new APE tag and a block that
  // repeats the store.
  ASSERT_EQ(0, tags.PutText(u"Title", "New", true));
  ASSERT_EQ(0, tags.Commit(false));
  const Bytes newApe = ApeTag({Item("Track", "3"), Item("Title", "New"),
                               Item("Artist", "v1 artist"), Item("Lyricist", "Someone else")},
                              true);
  const Bytes newBlock = Id3v1({.title = "New", .artist = "v1 artist", .track = 3});
  EXPECT_EQ(Join({kAudio, newApe, lyrics, newBlock}), file.bytes);
  EXPECT_EQ(1, file.writes) << "one write";

  FileTags again(&file, true);
  EXPECT_EQ("New", Value(again, u"Title"));
  EXPECT_EQ("Someone else", Value(again, u"Lyricist"));
  EXPECT_FALSE(again.apeLoad().stoppedEarly());

  // As an ID3v1 block alone: the lyrics stay in front of it.
  ASSERT_EQ(0, again.Commit(true));
  EXPECT_EQ(Join({kAudio, lyrics, newBlock}), file.bytes);
  // An empty store keeps them too, in front of a block that says nothing,
  // whichever kind it is committed as: lyrics that ended the file would no
  // longer be found, and would read as audio.
  FileTags emptied(&file, true);
  emptied.DropAll();
  ASSERT_EQ(0, emptied.Commit(false));
  EXPECT_EQ(Join({kAudio, lyrics, Id3v1({})}), file.bytes);
  ASSERT_EQ(0, emptied.Commit(true));
  EXPECT_EQ(Join({kAudio, lyrics, Id3v1({})}), file.bytes);
  // Strip takes every tag, lyrics too.
  EXPECT_EQ(0, emptied.Strip(false));
  EXPECT_EQ(kAudio, file.bytes);
}

TEST(FileTail, LyricsThatCannotBeReadWholeHideNoApeTag) {
  // Scan loads no APE tag from in front of such lyrics, and the writes
  // refuse (RegressionWhatIsNoWholeTagIsNeverCut): nothing is lost.
  const Bytes bytes = Join({kAudio, ApeTag({Item("Title", "T")}), Lyrics3("LYR00001x", "00000x"),
                            Id3v1({.title = "v1"})});
  MemoryFile file(bytes);
  FileTags tags(&file, true);
  EXPECT_EQ(-1, tags.apeVersion());
  EXPECT_EQ("v1", Value(tags, u"Title"));
  EXPECT_EQ(TailFault::kLyrics3Damaged, tags.FindTailFault());
}

TEST(FileTail, RegressionId3v10IsNotReadAsId3v11) {
  const std::string comment28 = "A comment of twenty-eight ch";
  ASSERT_EQ(28u, comment28.size());
  struct Row {
    const char* why;
    uint8_t byte125;
    uint8_t byte126;
    uint8_t genre;
    std::string comment;  // the Comment item, "(none)" for none
    std::string track;
    std::string genreText;
  };
  const Row rows[] = {
      {"v1.0: bytes 125 and 126 end the comment", 'z', 'y', 12, comment28 + "zy", "(none)",
       "Other"},
      {"v1.0 with a zero at 126", 'z', 0, 12, comment28 + "z", "(none)", "Other"},
      {"v1.1: zero at 125, track at 126", 0, 7, 12, comment28, "7", "Other"},
      {"track 0 and genre 255 are none", 0, 0, 255, comment28, "(none)", "(none)"},
      {"genre 148 has no name", 0, 1, 148, comment28, "1", "Undefined"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Bytes block = Id3v1({.title = "T", .comment = comment28, .genre = row.genre});
    block[125] = row.byte125;
    block[126] = row.byte126;
    MemoryFile file(Join({kAudio, block}));
    FileTags tags(&file, true);
    EXPECT_EQ(row.comment, Value(tags, u"Comment"));
    EXPECT_EQ(row.track, Value(tags, u"Track"));
    EXPECT_EQ(row.genreText, Value(tags, u"Genre"));
  }
}

TEST(FileTail, RegressionNamesRepeatedInAnotherCaseStopTheLoading) {
  // Other taggers write both; the store holds one name once, so a rewrite
  // would drop one of the two values.
  MemoryFile file(Join({kAudio, ApeTag({Item("Artist", "One"), Item("Album", "A"),
                                        Item("ARTIST", "Two"), Item("Year", "2001")})}));
  FileTags tags(&file, true);
  EXPECT_EQ(ApeLoadEnd::kNameRepeated, tags.apeLoad().end);
  EXPECT_TRUE(tags.apeLoad().stoppedEarly());
  EXPECT_EQ(2, tags.apeLoad().itemsRead);
  EXPECT_EQ("One", Value(tags, u"Artist"));

  // The same name in the same case is the format's own replacement.
  MemoryFile same(Join({kAudio, ApeTag({Item("Artist", "One"), Item("Artist", "Two")})}));
  FileTags sameTags(&same, true);
  EXPECT_EQ(ApeLoadEnd::kComplete, sameTags.apeLoad().end);
  EXPECT_EQ("Two", Value(sameTags, u"Artist"));
}

TEST(FileTail, RegressionAFailedWriteThatCannotBeCutBackLeavesTheOldTagReadable) {
  // The new tag's write falls short and the cut back fails: a part of the
  // new tag stays, and the old tag used to be gone. Now it follows that part.
  const Bytes old = ApeTag({Item("Title", "Old"), Item("Album", "Kept")});
  MemoryFile file(Join({kAudio, old}));
  file.shortWriteBy = 10;
  file.shortWriteAt = 1;
  file.failTruncateAt = 2;  // the first cuts the old tag off, the second would cut back
  FileTags tags(&file, true);
  ASSERT_EQ(0, tags.PutText(u"Title", "New", true));
  EXPECT_EQ(platform::kWriteShort, tags.Commit(false));
  FileTags after(&file, true);
  EXPECT_EQ("Old", Value(after, u"Title"));
  EXPECT_EQ("Kept", Value(after, u"Album"));
  EXPECT_FALSE(after.apeLoad().stoppedEarly());
  EXPECT_EQ(TailFault::kNone, after.FindTailFault());
  EXPECT_EQ(kAudio, Bytes(file.bytes.begin(), file.bytes.begin() + kAudio.size()));
}

TEST(FileTail, AppendTagCutsNothing) {
  // Audio whose last 128 bytes happen to start with "TAG".
  Bytes audio = Audio(600);
  std::memcpy(audio.data() + 600 - 128, "TAG", 3);
  MemoryFile file(audio);
  FileTags tags(&file, false);
  tags.StartUntagged();
  EXPECT_EQ(0, file.reads) << "nothing is read";
  ASSERT_EQ(0, tags.PutText(u"Title", "T", true));
  EXPECT_EQ(0, tags.AppendTag());
  EXPECT_EQ(Join({audio, ApeTag({Item("Title", "T")}, true)}), file.bytes);
  EXPECT_EQ(0, file.truncates);

  MemoryFile empty(audio);
  FileTags none(&empty, false);
  none.StartUntagged();
  EXPECT_EQ(0, none.AppendTag());
  EXPECT_EQ(audio, empty.bytes);
  EXPECT_EQ(0, empty.writes);
}

}  // namespace
}  // namespace orvane::tags
