// What sync copies: never a value that loses what the kind written holds.
#include "apps/tags_tool/kinds/sync.h"

#include <gtest/gtest.h>

namespace orvane::tags_tool {
namespace {

// The KindValues is built with true in its first field and these properties as its values.
KindValues Kind(id3v2::Properties values) { return {true, std::move(values)}; }

// WouldShorten is true when writing "from" over "holds" would lose text. That happens when each
// value is a proper beginning of the held one, as with "5" under "5/9", or when fewer values are
// written. A longer value, an unrelated value or an equal value loses nothing.
TEST(Sync, WouldShortenOnlyWhatBeginsALongerValue) {
  struct Row {
    std::vector<std::string> from;
    std::vector<std::string> holds;
    bool expected;
    const char* why;
  };
  const Row rows[] = {
      {{"A Very Long Song Title That Ex"}, {"A Very Long Song Title That Exceeds Thirty Characters"}, true,
       "a title cut to the block's 30 bytes"},
      {{"5"}, {"5/9"}, true, "a track without its total"},
      {{"2019"}, {"2019-01-05"}, true, "a year for a whole date"},
      {{"One"}, {"One", "Two"}, true, "one value of two"},
      {{"5/9"}, {"5"}, false, "the longer one is no loss"},
      {{"Title"}, {"Other title"}, false, "a value that does not begin it"},
      {{"Same"}, {"Same"}, false, "equal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, WouldShorten(row.from, row.holds));
  }
}

// ChangesToId3v2 returns only the items to write into the ID3v2 tag. In the lame row, the block's
// 30-byte title and bare "5" would shorten what the tag holds, so only GENRE, which the tag lacks,
// is taken. An APE value wins unless it too would shorten, as its "5" would.
TEST(Sync, RegressionToId3v2NeverTakesTheBlockOverARicherKind) {
  const std::string title = "A Very Long Song Title That Exceeds Thirty Characters";
  struct Row {
    FileKinds kinds;
    id3v2::Properties expected;
    const char* why;
  };
  FileKinds lame;  // what lame --tt ... --tn 5/9 --add-id3v2 writes: both ID3 kinds
  lame.id3v1 = Kind({{"TITLE", {title.substr(0, 30)}}, {"TRACKNUMBER", {"5"}}, {"GENRE", {"Rock"}}});
  lame.id3v2 = Kind({{"TITLE", {title}}, {"TRACKNUMBER", {"5/9"}}});
  // The copy keeps lame's ID3v2 tag and block, so only the APE tag is new.
  FileKinds withApe = lame;
  withApe.ape = Kind({{"TITLE", {"New title"}}, {"TRACKNUMBER", {"5"}}, {"ALBUM", {"LP"}}});
  FileKinds blockOnly;
  blockOnly.id3v1 = Kind({{"TITLE", {"Block"}}});
  FileKinds apeOverBlock;
  apeOverBlock.ape = Kind({{"TITLE", {title}}});
  apeOverBlock.id3v1 = Kind({{"TITLE", {title.substr(0, 30)}}, {"ARTIST", {"Block artist"}}});
  const Row rows[] = {
      {lame, {{"GENRE", {"Rock"}}}, "the block fills in only what the ID3v2 tag lacks"},
      {withApe, {{"TITLE", {"New title"}}, {"ALBUM", {"LP"}}, {"GENRE", {"Rock"}}},
       "the APE tag wins, but its bare track does not take the total away"},
      {blockOnly, {{"TITLE", {"Block"}}}, "a block alone is the source"},
      {apeOverBlock, {{"TITLE", {title}}, {"ARTIST", {"Block artist"}}}, "the APE value over the block's"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, ChangesToId3v2(row.kinds));
  }
}

TEST(Sync, ToApeKeepsWhatTheEndTagsHoldLonger) {
  // TITLE is equal and gives no change. The ID3v2 "5" would cut "5/9" and is skipped. ARTIST
  // differs without being a beginning of the old value, so it is the one change.
  const id3v2::Properties fromId3v2 = {{"TITLE", {"T"}}, {"TRACKNUMBER", {"5"}}, {"ARTIST", {"New"}}};
  const id3v2::Properties current = {{"TITLE", {"T"}}, {"TRACKNUMBER", {"5/9"}}, {"ARTIST", {"Old"}}};
  EXPECT_EQ((id3v2::Properties{{"ARTIST", {"New"}}}), ChangesToApe(fromId3v2, current));
}

}  // namespace
}  // namespace orvane::tags_tool
