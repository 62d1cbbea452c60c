// RunTagsTool on real files in a temporary folder.
#include "apps/tags_tool/program/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/tags_tool/show/json.h"
#include "id3v2/id3v2_tag.h"
#include "tests/support/tag_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags_tool {
namespace {

namespace fs = std::filesystem;
using test_support::ApeTag;
using test_support::MpegAudio;
using test_support::Bytes;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;

// Each test writes song.mp3 into a temporary folder of its own. It runs RunTagsTool with standard
// output and standard error captured in out_ and err_.
class TagsTool : public ::testing::Test {
 protected:
  // The file is truncated, so each row starts from only the given bytes.
  void WriteFile(const Bytes& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes ReadBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all(args.size() + 1);
    // The program name goes first as argv[0], ahead of the command.
    all[0] = "orvane-tags";
    std::copy(args.begin(), args.end(), all.begin() + 1);
    return RunTagsTool(all, &out_, &err_);
  }
  // One line on standard error, ending in a newline.
  void ExpectOneErrorLine() const {
    ASSERT_FALSE(err_.empty());
    EXPECT_EQ('\n', err_.back());
    // The first newline is the last character, so err_ holds exactly one line.
    EXPECT_EQ(err_.size() - 1, err_.find('\n')) << err_;
    EXPECT_EQ(0u, err_.find("orvane-tags: ")) << err_;
  }

  test_support::TempFolder temp_{"orvane_tags_tool_"};
  // dir_ and path_ read temp_ while being initialised, so temp_ has to be declared above them,
  // since members are built in declaration order.
  const fs::path dir_ = temp_.path();
  const std::string path_ = (dir_ / "song.mp3").string();
  std::string out_;
  std::string err_;
};

TEST_F(TagsTool, ShowJsonHasTheAgreedShape) {
  WriteFile(Join({MpegAudio(100), ApeTag({Item("Title", "caf\xC3\xA9 \"q\"\n"), Item("Cover", "\x89P", 0x3)})}));
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  // tagBytes is 72. Each APE item takes 8 bytes of size and flags, plus its name and a zero byte,
  // plus its value: Title is 8+6+10 = 24 and Cover is 8+6+2 = 16. The 32-byte footer brings the
  // total to 72. A binary item gets hex and no text or values.
  EXPECT_EQ(
      "{\"tagBytes\": 72, \"apeVersion\": 2000, \"hasId3v1\": false, \"items\": ["
      "{\"name\": \"Title\", \"flags\": 0, \"size\": 10, \"text\": \"caf\xC3\xA9 \\\"q\\\"\\n\", "
      "\"hex\": \"636166c3a9202271220a\", \"kind\": \"text\", "
      "\"values\": [\"caf\xC3\xA9 \\\"q\\\"\\n\"]}, "
      "{\"name\": \"Cover\", \"flags\": 3, \"size\": 2, \"hex\": \"8950\", \"kind\": \"binary\"}], "
      "\"apeLoad\": {\"complete\": true, \"itemsCounted\": 2, \"itemsRead\": 2}, "
      "\"oversizeApeTag\": 0, \"id3v2\": null, \"disagree\": []}\n",
      out_);
  EXPECT_EQ("", err_);
}

TEST_F(TagsTool, ShowTextSumsUpTheReplayGain) {
  const struct {
    Bytes tag;
    const char* line;  // "" for none
    const char* why;
  } rows[] = {
      {ApeTag({Item("Title", "T")}), "", "no gain: no line"},
      {ApeTag({Item("REPLAYGAIN_TRACK_GAIN", "-6.48 dB"), Item("REPLAYGAIN_TRACK_PEAK", "0.988525")}),
       "replay gain: track -6.48 dB, peak 0.988525\n", "a track's gain and peak"},
      {ApeTag({Item("replaygain_album_gain", "+1.20 dB"), Item("REPLAYGAIN_TRACK_GAIN", "+5.00 dB"),
               Item("REPLAYGAIN_TRACK_PEAK", "0.070800")}),
       "replay gain: track +5.00 dB, peak 0.070800; album +1.20 dB, peak none\n",
       "names in any case, as readers take them; a pair with a part missing"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(Join({MpegAudio(100), row.tag}));
    ASSERT_EQ(kExitOk, Run({"show", path_}));
    // The summary is the text from "replay gain:" up to the note on the missing ID3v2 tag, which
    // show prints next.
    const size_t at = out_.find("replay gain:");
    const size_t note = out_.find("note: no ID3v2 tag");
    EXPECT_EQ(at == std::string::npos ? std::string() : out_.substr(at, note - at), row.line) << out_;
  }
}

TEST_F(TagsTool, GainNeedsFilesAndKnowsItsOptions) {
  // gain without a file is a usage error and prints one line.
  EXPECT_EQ(kExitUsage, Run({"gain"}));
  ExpectOneErrorLine();
  EXPECT_EQ(kExitUsage, Run({"gain", path_, "--track"}));
  EXPECT_NE(err_.find("unknown option '--track' for gain"), std::string::npos) << err_;
}

TEST_F(TagsTool, GainOfAFileWithoutAudioFailsAndChangesNothing) {
  // Audio(3000) is not built by MpegAudio, and the test expects gain to fail on it without writing
  // a byte.
  const Bytes before = Join({test_support::Audio(3000), ApeTag({Item("Title", "T")})});
  WriteFile(before);
  const int status = Run({"gain", path_});
  EXPECT_NE(kExitOk, status);
  EXPECT_EQ(before, ReadBytes());
  EXPECT_FALSE(err_.empty());
}

TEST_F(TagsTool, ShowJsonOfAnId3v1BlockAndOfNoTags) {
  WriteFile(Join({MpegAudio(200), Id3v1({.title = "T", .track = 2, .genre = 0})}));
  ASSERT_EQ(kExitOk, Run({"show", path_, "--json"}));
  // An ID3v1 block is always 128 bytes. apeVersion -1 and a null apeLoad mean there is no APE tag,
  // and the block's genre 0 is shown by name.
  EXPECT_EQ(
      "{\"tagBytes\": 128, \"apeVersion\": -1, \"hasId3v1\": true, \"items\": ["
      "{\"name\": \"Title\", \"flags\": 0, \"size\": 1, \"text\": \"T\", \"hex\": \"54\", "
      "\"kind\": \"text\", \"values\": [\"T\"]}, "
      "{\"name\": \"Track\", \"flags\": 0, \"size\": 1, \"text\": \"2\", \"hex\": \"32\", "
      "\"kind\": \"text\", \"values\": [\"2\"]}, "
      "{\"name\": \"Genre\", \"flags\": 0, \"size\": 5, \"text\": \"Blues\", \"hex\": \"426c756573\", "
      "\"kind\": \"text\", \"values\": [\"Blues\"]}], "
      "\"apeLoad\": null, \"oversizeApeTag\": 0, \"id3v2\": null, \"disagree\": []}\n",
      out_);
  // With no tag at all, tagBytes is 0 and items is empty, but the command still exits with
  // kExitOk.
  WriteFile(MpegAudio(100));
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  EXPECT_EQ(
      "{\"tagBytes\": 0, \"apeVersion\": -1, \"hasId3v1\": false, \"items\": [], "
      "\"apeLoad\": null, \"oversizeApeTag\": 0, \"id3v2\": null, \"disagree\": []}\n",
      out_);
}

TEST_F(TagsTool, ShowText) {
  WriteFile(Join({MpegAudio(100), ApeTag({Item("Title", "caf\xC3\xA9"), Item("Cover", "\x89P", 0x3)})}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  // The tag is 67 bytes: Title with its 5-byte value takes 8+6+5 = 19, Cover takes 16, and the
  // footer takes 32. Flags are printed as eight hex digits.
  EXPECT_EQ(
      "APE tag version 2000, 67 bytes, 2 items\n"
      "  \"Title\" = \"caf\xC3\xA9\"\n"
      "  \"Cover\" = <2 bytes> 8950  (flags 0x00000003)\n"
      "note: binary item in the APE tag: players built on FFmpeg may take it for audio; "
      "set --move-binary-to-id3v2 moves pictures into the ID3v2 tag\n"
      "note: no ID3v2 tag: players that read only ID3v2 (Windows, Android, FFmpeg-based players) show nothing for this file\n",
      out_);
  // Both tags of the usual layout are named, and their bytes counted together.
  // The block's track 0 and genre 255 say none: no items.
  WriteFile(Join({MpegAudio(100), ApeTag({Item("Title", "caf\xC3\xA9")}), Id3v1({.year = "1999"})}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  // The count is 179 bytes: the APE tag's 19 + 32 = 51 plus the 128 of the block.
  EXPECT_EQ(
      "APE tag version 2000 and ID3v1 block, 179 bytes, 2 items\n"
      "  \"Title\" = \"caf\xC3\xA9\"\n"
      "  \"Year\" = \"1999\"\n"
      "note: no ID3v2 tag: players that read only ID3v2 (Windows, Android, FFmpeg-based players) show nothing for this file\n",
      out_);
}

TEST_F(TagsTool, ShowEveryValueALocatorAndAnId3v2TagAtTheStart) {
  // An ID3v2.4 header: 300 bytes of body (synchsafe 00 00 02 2C), a footer flag.
  const Bytes id3v2 = Join({test_support::Text("ID3"), Bytes{4, 0, 0x10, 0, 0, 0x02, 0x2C}});
  const std::string twoValues("Bj\xC3\xB6rk\0Mark Bell", 16);
  WriteFile(Join({id3v2, MpegAudio(400),
                  ApeTag({Item("Artist", twoValues), Item("Link", "http://e.org/a", 0x4),
                          Item("Cover", "\x89P", 0x2)})}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  // The APE tag is 106 bytes: Artist 8+7+16 = 31, Link 8+5+14 = 27, Cover 16 and the footer 32.
  // The ID3v2 tag is 320 bytes: its 300-byte body plus a 10-byte header and the 10-byte footer
  // that its flag announces.
  EXPECT_EQ(
      "APE tag version 2000, 106 bytes, 3 items\n"
      "  \"Artist\" = \"Bj\xC3\xB6rk\", \"Mark Bell\"\n"
      "  \"Link\" = <locator> \"http://e.org/a\"  (flags 0x00000004)\n"
      "  \"Cover\" = <2 bytes> 8950  (flags 0x00000002)\n"
      "note: binary item in the APE tag: players built on FFmpeg may take it for audio; "
      "set --move-binary-to-id3v2 moves pictures into the ID3v2 tag\n"
      "ID3v2.4.0 tag of 320 bytes at the start, 0 frames\n",
      out_);
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  // In JSON, text holds the value up to its zero byte, while hex and values cover both values.
  EXPECT_NE(std::string::npos,
            out_.find("\"text\": \"Bj\xC3\xB6rk\", \"hex\": \"426ac3b6726b004d61726b2042656c6c\", "
                      "\"kind\": \"text\", \"values\": [\"Bj\xC3\xB6rk\", \"Mark Bell\"]}"))
      << out_;
  EXPECT_NE(std::string::npos,
            out_.find("\"flags\": 4, \"size\": 14, \"hex\": \"687474703a2f2f652e6f72672f61\", "
                      "\"kind\": \"locator\", \"values\": [\"http://e.org/a\"]}"))
      << out_;
  EXPECT_NE(std::string::npos, out_.find("\"id3v2\": {\"version\": \"2.4.0\", \"bytes\": 320, \"frames\": []}")) << out_;

  // Nothing at the end: the tool does not say "no tags".
  WriteFile(Join({id3v2, MpegAudio(400)}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  // With only an ID3v2 tag at the start, no note on a missing ID3v2 tag is printed.
  EXPECT_EQ(
      "no APE tag or ID3v1 block at the end, 0 items\n"
      "ID3v2.4.0 tag of 320 bytes at the start, 0 frames\n",
      out_);
  WriteFile(Join({test_support::Text("ID3"), Bytes{3, 0, 0, 0, 0, 0x80, 0}, MpegAudio(400)}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  EXPECT_EQ("no tags, 0 items\n" "note: no ID3v2 tag: players that read only ID3v2 (Windows, Android, FFmpeg-based players) show nothing for this file\n", out_);  // a size byte of 0x80: no ID3v2 header
}

// TagLib reads a 2.3 tag's date frames as one 2.4 TDRC and leaves TDAT and
// TIME empty; show lists what the file holds.
TEST_F(TagsTool, RegressionShowListsTheDateFramesOfAV23TagAsTheyAre) {
  auto frame = [](const std::string& id, const std::string& text) {
    const uint32_t size = static_cast<uint32_t>(text.size() + 1);
    // An ID3v2.3 frame header: the four-letter ID, a plain big-endian size, two flag bytes, then
    // one encoding byte of 0 ahead of the text. That byte is why the size is the text plus 1.
    return Join({test_support::Text(id),
                 Bytes{static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                       static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0},
                 test_support::Text(text)});
  };
  const Bytes frames = Join({frame("TIT2", "x"), frame("TYER", "2019"), frame("TDAT", "0105"),
                             frame("TIME", "1230")});
  // The four frames come to 12 + 15 + 15 + 15 = 57 bytes, which fits in the single size byte.
  const Bytes id3v2 = Join({test_support::Text("ID3"),
                            Bytes{3, 0, 0, 0, 0, 0, static_cast<uint8_t>(frames.size())}, frames});
  WriteFile(Join({id3v2, MpegAudio(360)}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  EXPECT_NE(std::string::npos,
            out_.find("  TIT2 = \"x\"\n  TYER = \"2019\"\n  TDAT = \"0105\"\n  TIME = \"1230\"\n"))
      << out_;
  EXPECT_EQ(std::string::npos, out_.find("TDRC")) << out_;
}

TEST_F(TagsTool, RegressionSetRefusesWhenTheTagDidNotLoadWhole) {
  Bytes items;
  for (int i = 0; i < 300; ++i) {
    const Bytes item = Item("Item" + std::to_string(i), "v");
    items.insert(items.end(), item.begin(), item.end());
  }
  struct Row {
    const char* why;
    Bytes tag;
    const char* said;
  };
  // In the first row the footer claims 300 items but only 256 load. In the second row, loading
  // stops at the non-ASCII name, so only the Title item is read. Either way set must refuse, and
  // show must give the same count as a note.
  const Row rows[] = {
      {"300 items", Join({items, test_support::Footer(static_cast<int32_t>(items.size()) + 32, 300)}),
       "only 256 of the 300 items"},
      {"a name that is not ASCII",
       ApeTag({Item("Title", "T"), Item("Caf\xC3\xA9", "x"), Item("Album", "A")}),
       "only 1 of the 3 items"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Bytes before = Join({MpegAudio(100), row.tag});
    WriteFile(before);
    EXPECT_EQ(kExitFailed, Run({"set", path_, "Comment=hello"}));
    ExpectOneErrorLine();
    EXPECT_NE(std::string::npos, err_.find(row.said)) << err_;
    EXPECT_NE(std::string::npos, err_.find("nothing was changed")) << err_;
    EXPECT_EQ(before, ReadBytes());
    ASSERT_EQ(kExitOk, Run({"show", path_}));
    EXPECT_NE(std::string::npos, out_.find(std::string("note: ") + row.said)) << out_;
  }
}

TEST_F(TagsTool, RegressionSetRefusesToWriteBehindATagTooLargeToRead) {
  // The cover is 2^24 bytes, so the APE tag is larger than the tool reads. The ID3v1 block after
  // it leaves that tag between the audio and the end.
  const std::string cover(16777216, 'c');
  const Bytes big = ApeTag({Item("Cover Art (Front)", cover, 0x2)});
  const Bytes before = Join({MpegAudio(100), big, Id3v1({.title = "T"})});
  WriteFile(before);
  EXPECT_EQ(kExitFailed, Run({"set", path_, "Title=New"}));
  ExpectOneErrorLine();
  EXPECT_NE(std::string::npos, err_.find("ends in an APE tag of " + std::to_string(big.size()) + " bytes"))
      << err_;
  EXPECT_EQ(before, ReadBytes());
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  EXPECT_NE(std::string::npos, out_.find("\"oversizeApeTag\": " + std::to_string(big.size()))) << out_;
}

TEST_F(TagsTool, SetPutsUtf8AndKeepsTheAudio) {
  const Bytes audio = MpegAudio(300);
  WriteFile(Join({audio, Id3v1({.title = "Old", .artist = "Kept"})}));
  // "Grüße" is 7 bytes, since ü and ß take two bytes each. Only the first '=' splits a pair, so
  // Album gets "A=B". An empty value leaves no Genre item.
  ASSERT_EQ(kExitOk, Run({"set", path_, "Title=Gr\xC3\xBC\xC3\x9F" "e", "Album=A=B", "Genre="}));
  EXPECT_EQ("", err_);
  const Bytes after = ReadBytes();
  // The first 300 bytes, the audio, must be untouched after the write.
  EXPECT_EQ(audio, Bytes(after.begin(), after.begin() + 300));
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  EXPECT_NE(std::string::npos, out_.find("\"name\": \"Title\", \"flags\": 0, \"size\": 7, \"text\": \"Gr\xC3\xBC\xC3\x9F" "e\""));
  EXPECT_NE(std::string::npos, out_.find("\"name\": \"Album\", \"flags\": 0, \"size\": 3, \"text\": \"A=B\""));
  EXPECT_NE(std::string::npos, out_.find("\"Artist\""));
  EXPECT_EQ(std::string::npos, out_.find("\"Genre\""));
  // The block stays a block: no APE tag takes its place.
  EXPECT_NE(std::string::npos, out_.find("\"apeVersion\": -1, \"hasId3v1\": true")) << out_;
}

TEST_F(TagsTool, SetAsId3v1AndStrip) {
  const Bytes audio = MpegAudio(300);
  WriteFile(Join({audio, ApeTag({Item("Title", "T")})}));
  // Genre "rock" is written to the block as 17, and the APE tag the file already had is rewritten
  // with the new items.
  ASSERT_EQ(kExitOk, Run({"set", "--id3v1", path_, "Track=5", "Genre=rock"}));
  // The APE tag the file had stays, and the block named joins it.
  const Bytes tail = Join({ApeTag({Item("Title", "T"), Item("Track", "5"), Item("Genre", "rock")}, true),
                           Id3v1({.title = "T", .track = 5, .genre = 17})});
  EXPECT_EQ(Join({audio, tail}), ReadBytes());
  ASSERT_EQ(kExitOk, Run({"strip", path_}));
  EXPECT_EQ(audio, ReadBytes());
  // Running strip a second time on an untagged file still exits with kExitOk and leaves the bytes
  // as they are.
  ASSERT_EQ(kExitOk, Run({"strip", path_}));  // nothing left to strip is fine
  EXPECT_EQ(audio, ReadBytes());
}

// An ID3v1.0 block: a 30-character comment, whose last two characters sit
// where ID3v1.1 keeps its zero byte and track.
Bytes Id3v10(const std::string& title, const std::string& comment30) {
  // "A comment of thirty characters" has 'r' at index 28 and 's' at 29, so the zero-byte slot is
  // nonzero and the block reads as ID3v1.0.
  return Id3v1({.title = title, .comment = comment30.substr(0, 28),
                .zeroByte = static_cast<uint8_t>(comment30[28]),
                .track = static_cast<uint8_t>(comment30[29])});
}

// A value is never cut to fit a kind: on a file whose only tag is an ID3v1
// block, the block stays as far as it holds, and a value it cannot hold in
// full brings the tags that orvane-encode writes. An untagged file gets them
// too, so that ID3-only players see it.
TEST_F(TagsTool, RegressionSetCutsNoValueToFitTheId3v1Block) {
  const Bytes audio = MpegAudio(360);
  const std::string comment30 = "A comment of thirty characters";
  const std::string title40 = "A title of forty characters, which is ok";
  struct Row {
    Bytes input;
    std::vector<std::string> puts;
    Bytes block;       // the file's last 128 bytes after set
    bool addsKinds;    // an APE and an ID3v2 tag now hold the values
    const char* why;
  };
  // Track=5 on an ID3v1.0 block needs the two comment bytes, which cuts the comment to 28
  // characters, so APE and ID3v2 tags are added. "5/9" fits only as track 5, which drops the
  // total.
  const Row rows[] = {
      {Join({audio, Id3v10("T", comment30)}), {"Artist=A"},
       Id3v1({.title = "T", .artist = "A", .comment = comment30.substr(0, 28),
              .zeroByte = 'r', .track = 's'}),
       false, "an unrelated set keeps the ID3v1.0 layout and its 30-character comment"},
      {Join({audio, Id3v1({.title = "T"})}), {"Title=" + title40},
       Id3v1({.title = title40.substr(0, 30)}), true, "a title longer than the field"},
      {Join({audio, Id3v1({.title = "T"})}), {"Track=5/9"}, Id3v1({.title = "T", .track = 5}), true,
       "a track with its total"},
      {Join({audio, Id3v10("T", comment30)}), {"Track=5"},
       Id3v1({.title = "T", .comment = comment30.substr(0, 28), .track = 5}), true,
       "a track leaves the comment 28 bytes: the comment no longer fits"},
      {Join({audio, Id3v1({.title = "T"})}), {"Composer=Someone"}, Id3v1({.title = "T"}), true,
       "an item the block has no field for"},
      {Join({audio, Id3v1({.title = "T"})}), {"Genre=Rock", "Year=1999"},
       Id3v1({.title = "T", .year = "1999", .genre = 17}), false, "what fits stays a block"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(row.input);
    std::vector<std::string> args = {"set", path_};
    args.insert(args.end(), row.puts.begin(), row.puts.end());
    ASSERT_EQ(kExitOk, Run(args)) << err_;
    const Bytes after = ReadBytes();
    ASSERT_GE(after.size(), 128u);
    // The last 128 bytes are checked in every row, so the block is kept whether or not other tags
    // were added.
    EXPECT_EQ(row.block, Bytes(after.end() - 128, after.end()));
    ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
    const bool hasApe = out_.find("\"apeVersion\": 2000") != std::string::npos;
    const bool hasId3v2 = out_.find("\"id3v2\": {") != std::string::npos;
    EXPECT_EQ(row.addsKinds, hasApe) << out_;
    EXPECT_EQ(row.addsKinds, hasId3v2) << out_;
    if (row.addsKinds) {
      const std::string& put = row.puts[0];
      const std::string value = put.substr(put.find('=') + 1);
      // The first value set must appear whole both as an APE value and as ID3v2 frame text.
      EXPECT_NE(std::string::npos, out_.find("\"values\": [\"" + value + "\"]")) << "the APE tag holds it whole";
      EXPECT_NE(std::string::npos, out_.find("\"text\": \"" + value + "\"}")) << "the ID3v2 tag holds it whole";
    } else {
      EXPECT_EQ(Join({audio, row.block}), after) << "the block alone, rewritten";
    }
  }
}

TEST_F(TagsTool, SetOnAnUntaggedFileWritesTheKindsThatEncodeWrites) {
  struct Row {
    std::vector<std::string> options;
    bool ape;
    bool id3v2;
    const char* why;
  };
  const Row rows[] = {
      {{}, true, true, "the default: APEv2 and ID3v2.3"},
      {{"--tags", "both"}, true, true, "--tags both"},
      {{"--tags=ape"}, true, false, "--tags=ape"},
      {{"--tags", "id3v2"}, false, true, "--tags id3v2"},
      {{"--ape"}, true, false, "--ape names the kind alone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(MpegAudio(360));
    std::vector<std::string> args = {"set", path_, "Title=T"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    ASSERT_EQ(kExitOk, Run(args)) << err_;
    ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
    EXPECT_EQ(row.ape, out_.find("\"apeVersion\": 2000") != std::string::npos) << out_;
    // Only an ID3v2.3 tag counts here, so a tag of another version fails the row.
    EXPECT_EQ(row.id3v2, out_.find("\"id3v2\": {\"version\": \"2.3.0\"") != std::string::npos) << out_;
  }
  // id3v1 is not a kind that --tags accepts.
  EXPECT_EQ(kExitUsage, Run({"set", path_, "Title=T", "--tags", "id3v1"}));
  ExpectOneErrorLine();
}

TEST_F(TagsTool, ReadOnlyItemIsRefusedAndNothingChanges) {
  const Bytes before = Join({MpegAudio(100), ApeTag({Item("Title", "Locked", 1)})});
  WriteFile(before);
  // The read-only Title refuses the whole command, so Album, which is named first, is not written
  // either.
  EXPECT_EQ(kExitFailed, Run({"set", path_, "Album=A", "Title=New"}));
  ExpectOneErrorLine();
  EXPECT_NE(std::string::npos, err_.find("read-only"));
  EXPECT_EQ(before, ReadBytes());
}

// A tag appended to a FLAC stream or put in front of a WAV breaks the file for
// its own decoders: every command that writes refuses what holds no MPEG
// audio, leaves it byte for byte, and goes on with the other files named.
TEST_F(TagsTool, RegressionEditsRefuseFilesThatAreNotMp3) {
  const Bytes flac = Join({test_support::Text("fLaC"), Bytes(300, 0x21)});
  const Bytes wav = Join({test_support::Text("RIFF"), Bytes{0x2C, 1, 0, 0}, test_support::Text("WAVEfmt "),
                          Bytes(300, 0x21)});
  const Bytes text = test_support::Text(std::string(400, 't'));
  // The MP3 is named after the file to refuse, to show that a refusal does not stop the remaining
  // files.
  const std::string mp3 = (dir_ / "other.mp3").string();
  struct Row {
    Bytes input;
    std::vector<std::string> command;  // the file to refuse goes first, other.mp3 last
    const char* said;
    const char* why;
  };
  const Row rows[] = {
      {flac, {"set", path_, mp3, "Title=y"}, "a FLAC file", "set on a FLAC"},
      {wav, {"set", "--id3v2", path_, mp3, "Title=y"}, "a WAV file", "set --id3v2 on a WAV"},
      {text, {"set", path_, mp3, "Title=y"}, "not an MP3 file", "set on a text file"},
      {Join({flac, ApeTag({Item("Title", "old")})}), {"strip", path_, mp3}, "a FLAC file", "strip"},
      {Join({flac, ApeTag({Item("Title", "old")})}), {"sync", "--to", "id3v2", path_, mp3}, "a FLAC file",
       "sync"},
      {wav, {"gain", path_, mp3}, "a WAV file", "gain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(row.input);
    {
      // The stream closes at the end of this block, so file_size sees every byte written.
      std::ofstream other(mp3, std::ios::binary | std::ios::trunc);
      const Bytes frames = Join({MpegAudio(3600), ApeTag({Item("Title", "old")})});
      other.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size()));
    }
    const auto otherBefore = fs::file_size(mp3);
    EXPECT_EQ(kExitFailed, Run(row.command));
    EXPECT_EQ(row.input, ReadBytes());
    EXPECT_NE(std::string::npos, err_.find("refused '" + path_ + "': it is " + row.said)) << err_;
    EXPECT_NE(std::string::npos, err_.find("nothing was changed")) << err_;
    if (row.command[0] != "gain") {
      // The MP3's size must change, which shows it was still edited.
      EXPECT_NE(otherBefore, fs::file_size(mp3)) << "the MP3 named after it is still done";
    }
  }
}

TEST_F(TagsTool, ShowSaysWhatAFileThatIsNotMp3Is) {
  WriteFile(Join({test_support::Text("fLaC"), Bytes(300, 0x21)}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  EXPECT_EQ("it is a FLAC file, not an MP3: orvane-tags shows and edits the tags of MP3 files only\n", out_);
  ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
  // show exits with kExitOk on a file that is not MP3 and says what the file is rather than
  // listing tags.
  EXPECT_EQ("{\"mp3\": false, \"file\": \"a FLAC file\"}\n", out_);
  // Tags without audio are shown, with a word on why edits are refused.
  WriteFile(ApeTag({Item("Title", "T")}));
  ASSERT_EQ(kExitOk, Run({"show", path_}));
  EXPECT_NE(std::string::npos, out_.find("note: the file holds no MPEG audio, only tags")) << out_;
  EXPECT_EQ(kExitFailed, Run({"set", path_, "Title=x"}));
  // A file holding only tags can be shown but not edited.
  EXPECT_NE(std::string::npos, err_.find("a file without audio")) << err_;
}

TEST_F(TagsTool, FilesThatCannotBeUsed) {
  EXPECT_EQ(kExitFailed, Run({"show", (dir_ / "missing.mp3").string()}));
  ExpectOneErrorLine();
  EXPECT_NE(std::string::npos, err_.find("cannot open"));
  EXPECT_EQ("", out_);
  // A folder fails as a file that cannot be used, with one error line.
  EXPECT_EQ(kExitFailed, Run({"strip", dir_.string()}));  // a folder
  ExpectOneErrorLine();
  EXPECT_EQ(kExitFailed, Run({"set", (dir_ / "missing.mp3").string(), "Title=x"}));
  ExpectOneErrorLine();
  // A failed set on a missing file does not create it.
  EXPECT_FALSE(fs::exists(dir_ / "missing.mp3"));
}

// Every character of a UTF-8 value is shown as itself, and the ones after it
// too; the tag's own decoding takes three bytes a step and made garbage of a
// four-byte character and the letter behind it.
TEST_F(TagsTool, ShowDecodesEveryCharacter) {
  struct Row {
    std::string value;
    std::string shown;  // as the JSON string literal, without quotes
    const char* why;
  };
  const Row rows[] = {
      {"A\xF0\x9F\x8E\xB5" "B", "A\xF0\x9F\x8E\xB5" "B", "U+1F3B5 between two letters"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "two in a row"},
      {"Zo\xEB!", "Zo\xEF\xBF\xBD!", "a byte that is no UTF-8 shows as U+FFFD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(Join({MpegAudio(100), ApeTag({Item("Title", row.value)})}));
    ASSERT_EQ(kExitOk, Run({"show", path_}));
    EXPECT_NE(std::string::npos, out_.find("  \"Title\" = \"" + row.shown + "\"\n")) << out_;
    ASSERT_EQ(kExitOk, Run({"show", "--json", path_}));
    EXPECT_NE(std::string::npos,
              out_.find("\"text\": \"" + row.shown + "\", \"hex\": \"" +
                        Hex(reinterpret_cast<const uint8_t*>(row.value.data()),
                            static_cast<int32_t>(row.value.size())) +
                        "\", \"kind\": \"text\", \"values\": [\"" + row.shown + "\"]}"))
        << out_;
  }
}

TEST_F(TagsTool, BadUsage) {
  WriteFile(MpegAudio(100));
  const struct {
    std::vector<std::string> args;
    const char* why;
  } rows[] = {
      {{}, "no command"},
      {{"frobnicate", path_}, "an unknown command"},
      {{"show"}, "show without a file"},
      {{"show", "--xml", path_}, "show with an unknown option"},
      {{"set", path_}, "set: nothing to set"},
      {{"set", path_, "Title"}, "set: no '='"},
      {{"set", path_, "=value"}, "set: an empty name"},
      {{"set", path_, "T=value"}, "set: a name of one character"},
      {{"set", path_, "Tit\xC3\xA9=value"}, "set: a name not ASCII"},
      {{"set", path_, "Ti\ttle=value"}, "set: a control character in the name"},
      {{"set", path_, std::string(256, 'n') + "=v"}, "set: a name of 256 characters"},
      {{"set", path_, "TAG=x"}, "set: reserved, other readers refuse the whole tag"},
      {{"set", path_, "id3=x"}, "set: reserved in any case"},
      {{"set", path_, "OggS=x"}, "set: reserved as Ogg's mark"},
      {{"set", path_, "MP+=x"}, "set: reserved as Musepack's mark"},
      {{"set", "--json", path_, "Title=x"}, "set with --json"},
      {{"strip"}, "strip without a file"},
      {{"strip", "--id3v3", path_}, "strip with an unknown kind"},
      {{"sync", path_}, "sync without a direction"},
      {{"sync", "--to", "lyrics3", path_}, "sync to an unknown kind"},
      {{"sync", "--to", "ape"}, "sync without a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(kExitUsage, Run(row.args));
    ExpectOneErrorLine();
    // Every usage error prints the usage in its one line. Names must have at least two ASCII
    // characters, no control characters, and fewer than 256 characters. Reserved names are refused
    // in any case.
    EXPECT_NE(std::string::npos, err_.find("usage: orvane-tags")) << err_;
  }
  // None of these runs may change the file.
  EXPECT_EQ(MpegAudio(100), ReadBytes());
  EXPECT_EQ(kExitOk, Run({"--help"}));
  // --help prints the usage on standard output and exits with kExitOk.
  EXPECT_EQ(0u, out_.find("usage: orvane-tags"));
}

}  // namespace
}  // namespace orvane::tags_tool
