/*
 * Tests ParseOptions, which fills EncodeOptions from a command line and returns "" on success or
 * an error message otherwise. The cases cover defaults, the spellings of each option, the quality
 * rows that -V, -b, --preset and --quality choose, how a second name becomes the output, standard
 * streams, lame-style options with their notes, and usage errors. Each check reads fields of
 * EncodeOptions after a call, and a few tests parse twice into the same options. The last two
 * tests write real files in a temporary folder, since whether a second name becomes the output
 * depends on what it holds.
 */
#include "apps/encode/command_line/options.h"
#include "apps/encode/plan/outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace orvane::encode {
namespace {

using Args = std::vector<std::string>;

TEST(EncodeOptions, Defaults) {
  EncodeOptions o;
  // An empty string is success; any other return is the error message, as UsageErrors checks.
  ASSERT_EQ(ParseOptions({"in.wav"}, &o), "");
  EXPECT_EQ(o.inputs, Args{"in.wav"});
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(o.pluginPath, "");
  EXPECT_EQ(o.chunkBytes, kDefaultChunkBytes);
  EXPECT_FALSE(o.quiet);
  EXPECT_FALSE(o.noTags);
  EXPECT_FALSE(o.texts.title.has_value());
  EXPECT_FALSE(o.texts.track.has_value());
  EXPECT_FALSE(o.HasTags());  // no tag unless asked
  EXPECT_FALSE(o.runQuality.has_value());
  // 0 here means -j was not given, since -j 0 itself is refused in UsageErrors.
  EXPECT_EQ(o.jobs, 0);
  EXPECT_FALSE(o.HasAction());
}

TEST(EncodeOptions, EverySpellingOfValues) {
  EncodeOptions o;
  // Mixes the spellings: a name with its value in the next argument, --name=value, and -j with a
  // separate number; "-3" after --track is its value, not an option, and "" after --album is a
  // value too.
  ASSERT_EQ(ParseOptions({"-o", "out", "--plugin=p.so", "--chunk-bytes", "4097", "--title",
                          "Tür — 東京", "--artist=A", "--album", "", "--genre", "g", "--year",
                          "1999", "--comment", "c=d", "--track", "-3", "-q", "-j", "3", "a.wav"},
                         &o),
            "");
  EXPECT_EQ(o.output, "out");
  EXPECT_EQ(o.pluginPath, "p.so");
  EXPECT_EQ(o.chunkBytes, 4097u);
  EXPECT_EQ(o.texts.title, "Tür — 東京");  // bytes as given
  EXPECT_EQ(o.texts.artist, "A");
  EXPECT_EQ(o.texts.album, "");  // given, empty: the plug-in then puts no item
  EXPECT_EQ(o.texts.genre, "g");
  EXPECT_EQ(o.texts.year, "1999");
  EXPECT_EQ(o.texts.comment, "c=d");  // only the first '=' splits
  EXPECT_EQ(o.texts.track, -3);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_TRUE(o.HasTags());
  EXPECT_EQ(o.inputs, (Args{"a.wav"}));
}

TEST(EncodeOptions, TagsThatFitEveryFileApplyToSeveralInputs) {
  EncodeOptions o;
  ASSERT_EQ(ParseOptions({"--artist", "A", "--album", "B", "--genre", "G", "--year", "1999",
                          "--comment", "c", "a.wav", "b.wav", "c.wav"},
                         &o),
            "");
  EXPECT_EQ(o.inputs, (Args{"a.wav", "b.wav", "c.wav"}));
  EXPECT_TRUE(o.HasTags());
  // --track 0 with one input is accepted, while --track with three inputs is refused in
  // UsageErrors.
  ASSERT_EQ(ParseOptions({"--track", "0", "a.wav"}, &o), "");
  EXPECT_TRUE(o.HasTags());  // a number given, even 0, is a tag asked for
}

TEST(EncodeOptions, QualityForOneRun) {
  // Rows run 0 to 27: -b rates take rows 0 to 13 in list order (32 is 0, 128 is 8, 320 is 13), -V
  // 0 to 9 take rows 23 down to 14, so -V 2 is 21, and the four presets take 24 to 27.
  const struct {
    Args args;
    int32_t row;
    const char* why;
  } cases[] = {
      {{"-V", "0"}, 23, "-V and its level apart"},
      {{"-V9"}, 14, "-V and its level joined"},
      {{"--vbr=2"}, 21, "--vbr with ="},
      {{"-b", "32"}, 0, "-b and its bitrate apart"},
      {{"-b320"}, 13, "-b and its bitrate joined"},
      {{"--bitrate", "128"}, 8, "--bitrate"},
      {{"--preset", "medium"}, 24, "--preset medium"},
      {{"--preset", "standard"}, 25, "--preset standard"},
      {{"--preset=extreme"}, 26, "--preset with ="},
      {{"--preset", "insane"}, 27, "--preset insane"},
      {{"--quality", "0"}, 0, "--quality, the first row"},
      {{"--quality=27"}, 27, "--quality with =, the last row"},
      {{"-V", "2", "--quality", "21"}, 21, "the same row twice, in two spellings, is no clash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Args args = c.args;
    args.push_back("in.wav");
    EncodeOptions o;
    ASSERT_EQ(ParseOptions(args, &o), "");
    EXPECT_EQ(o.runQuality, c.row);
    // Choosing a quality for one run leaves setQuality unset; the two are kept apart.
    EXPECT_FALSE(o.setQuality.has_value());
  }
}

TEST(EncodeOptions, ASecondNameEndingInMp3IsTheOutput) {
  // A second name becomes the output when it ends in .mp3, in any case, or names no existing file;
  // with three names none is taken as the output.
  const struct {
    Args args;
    Args inputs;
    const char* output;
    const char* why;
  } cases[] = {
      {{"in.wav", "out.mp3"}, {"in.wav"}, "out.mp3", "a second name in .mp3"},
      {{"in.wav", "OUT.MP3"}, {"in.wav"}, "OUT.MP3", "any case"},
      {{"a.wav", "b.wav"}, {"a.wav"}, "b.wav", "no audio file b.wav: the output, as in lame"},
      {{"a.wav", "b.wav", "c.wav"}, {"a.wav", "b.wav", "c.wav"}, "", "three names: all inputs"},
      {{"in.wav", "-o", "x.mp3"}, {"in.wav"}, "x.mp3", "-o names the output"},
      {{"song.mp3"}, {"song.mp3"}, "", "a lone name is an input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EncodeOptions o;
    ASSERT_EQ(ParseOptions(c.args, &o), "");
    EXPECT_EQ(o.inputs, c.inputs);
    EXPECT_EQ(o.output, c.output);
  }
}

TEST(EncodeOptions, Mp3Extension) {
  // The check ignores case and needs the dot: ".mp3" alone counts, "mp3" does not, and nothing may
  // follow the extension.
  EXPECT_TRUE(HasMp3Extension("a.mp3"));
  EXPECT_TRUE(HasMp3Extension("a.Mp3"));
  EXPECT_TRUE(HasMp3Extension(".mp3"));
  EXPECT_FALSE(HasMp3Extension("mp3"));
  EXPECT_FALSE(HasMp3Extension("a.mp3x"));
  EXPECT_FALSE(HasMp3Extension("a.wav"));
}

TEST(EncodeOptions, Actions) {
  EncodeOptions o;
  // Actions need no input: this line parses with inputs left empty.
  ASSERT_EQ(ParseOptions({"--set-quality", "27", "--list-qualities", "--version", "--configure"}, &o),
            "");
  EXPECT_EQ(o.setQuality, 27);
  EXPECT_TRUE(o.listQualities);
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.configure);
  EXPECT_TRUE(o.inputs.empty());
  // Parsed into the same options, --set-quality=0 replaces the 27 from the call above.
  ASSERT_EQ(ParseOptions({"--set-quality=0", "x.wav"}, &o), "");
  EXPECT_EQ(o.setQuality, 0);
  EXPECT_EQ(o.inputs, Args{"x.wav"});
}

TEST(EncodeOptions, DoubleDashEndsOptions) {
  EncodeOptions o;
  // After "--", every argument is an input, even ones that start with "-" or spell an option.
  ASSERT_EQ(ParseOptions({"--", "-odd.wav", "--title", "-x"}, &o), "");
  EXPECT_EQ(o.inputs, (Args{"-odd.wav", "--title", "-x"}));
}

TEST(EncodeOptions, HelpNeedsNothingElse) {
  EncodeOptions o;
  // --help with no input still parses, unlike -q alone, which UsageErrors shows is refused for
  // having no input.
  ASSERT_EQ(ParseOptions({"--help"}, &o), "");
  EXPECT_TRUE(o.help);
}

TEST(EncodeOptions, Extremes) {
  EncodeOptions o;
  // The limits themselves are accepted: -j64 gives kMaxJobs and 16777216 gives kMaxChunkBytes, one
  // below -j 65 and 16777217, which UsageErrors refuses; --track takes the whole int32 range.
  ASSERT_EQ(ParseOptions({"--track", "-2147483648", "--chunk-bytes", "16777216", "-j64", "x"}, &o),
            "");
  EXPECT_EQ(o.jobs, kMaxJobs);
  EXPECT_EQ(o.texts.track, INT32_MIN);
  EXPECT_EQ(o.chunkBytes, kMaxChunkBytes);
  ASSERT_EQ(ParseOptions({"--track=2147483647", "x"}, &o), "");
  EXPECT_EQ(o.texts.track, INT32_MAX);
}

TEST(EncodeOptions, ReplayGain) {
  const struct {
    Args args;
    ReplayGainMode mode;
    const char* why;
  } rows[] = {
      {{"x"}, ReplayGainMode::kOff, "not asked for: off"},
      {{"x", "--replaygain", "track"}, ReplayGainMode::kTrack, "track, after the input"},
      {{"--replaygain=album", "x", "y"}, ReplayGainMode::kAlbum, "album, with ="},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EncodeOptions o;
    const std::string error = ParseOptions(row.args, &o);
    EXPECT_EQ(error, "");
    // --replaygain is read wherever it stands, before or after the inputs.
    EXPECT_EQ(o.replayGain, row.mode);
    // A gain is written into a tag even when no tag option is given.
    EXPECT_FALSE(o.HasTags());
  }
  EncodeOptions o;
  // --no-tags and --replaygain clash, since a gain is written into a tag.
  EXPECT_NE(ParseOptions({"x", "--no-tags", "--replaygain", "track"}, &o)
                .find("--no-tags cannot be combined with --replaygain"),
            std::string::npos);
}

struct UsageRow {
  Args args;
  const char* error;  // part of the message
};

TEST(EncodeOptions, UsageErrors) {
  // -b 100 is no listed rate, so the error lists all 14; -V 9.7 rounds to 10, past 9, as -V 4.6
  // rounds to 5 in LameHabits; -V 2 is row 21 and -b 192 row 10, so together they clash.
  const UsageRow cases[] = {
      {{}, "no input"},
      {{"-q"}, "no input"},
      {{"--bogus", "x"}, "unknown option --bogus"},
      {{"-z", "x"}, "unknown option -z"},
      {{"x", "-o"}, "-o needs a value"},
      {{"x", "--title"}, "--title needs a value"},
      {{"x", "-o", ""}, "non-empty"},
      {{"x", "--quiet=1"}, "takes no value"},
      {{"--set-quality", "28"}, "0 to 27"},
      {{"--set-quality", "-1"}, "0 to 27"},
      {{"--set-quality", "abc"}, "0 to 27"},
      {{"--set-quality", "3x"}, "0 to 27"},  // trailing junk
      {{"--set-quality", " 3"}, "0 to 27"},  // no blanks either
      {{"x", "--chunk-bytes", "0"}, "--chunk-bytes"},
      {{"x", "--chunk-bytes", "-4"}, "--chunk-bytes"},
      {{"x", "--chunk-bytes", "16777217"}, "--chunk-bytes"},
      {{"x", "--track", "2147483648"}, "--track"},  // one past int32
      {{"x", "--track", "seven"}, "--track"},
      {{"x", "--no-tags", "--title", "t"}, "--no-tags"},
      {{"-"}, "with - (standard input) as the input, name the output"},
      {{"-", "-o", "out/"}, "name the output file"},
      {{"-", "a.wav", "-o", "out/"}, "- (standard input) can only be the one input"},
      {{""}, "empty input"},
      // Quality for one run: a value without a row lists the choices.
      {{"x", "-b", "100"}, "32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320"},
      {{"x", "-V", "10"}, "0 (best) to 9"},
      {{"x", "-V", "9.7"}, "0 (best) to 9"},
      {{"x", "-V", "2.5.1"}, "0 (best) to 9"},
      {{"x", "--preset", "fast"}, "medium, standard, extreme or insane"},
      {{"x", "--preset", "Standard"}, "medium, standard"},  // lame's names are lower case
      {{"x", "--quality", "28"}, "0 to 27"},
      {{"x", "-V", "2", "-b", "192"}, "-V 2 and -b 192 choose different qualities"},
      // Names as lame users give them.
      {{"-", "-", "-"}, "- (standard input) can only be the one input"},
      {{"a.wav", "b.wav", "out.mp3"}, "out.mp3 names one output, but 2 inputs"},
      {{"a.wav", "out.mp3", "-o", "o.mp3"}, "named twice"},
      // One title or track for many files is a slip.
      {{"--title", "t", "a.wav", "b.wav", "c.wav"}, "--title names one track, but 3 inputs"},
      {{"--track", "1", "a.wav", "b.wav", "c.wav"}, "--track names one track"},
      {{"--tn", "1/x", "a.wav"}, "--tn takes a track number N or N/M"},
      {{"--tg", "148", "a.wav"}, "0 to 147"},
      // lame options that cannot be honoured say what there is instead.
      {{"x", "--resample", "32"}, "--resample (as in lame) cannot be honoured: the plug-in keeps"},
      {{"x", "--abr", "128"}, "choose -V 0..9 (VBR) or -b KBPS"},
      {{"x", "-m", "j"}, "-m (as in lame) cannot be honoured"},
      {{"x", "--lowpass", "16"}, "another row"},
      {{"x", "--id3v1-only"}, "orvane-tags set --id3v1"},
      {{"x", "--skip-existing", "--no-clobber"}, "give one"},
      {{"x", "-j", "0"}, "-j takes"},
      {{"x", "-j", "65"}, "-j takes"},
      {{"x", "--replaygain", "both"}, "--replaygain takes track or album"},
      {{"x", "--replaygain", "Album"}, "--replaygain takes track or album"},
      {{"x", "--replaygain"}, "--replaygain needs a value"},
      // Names from tags: the format is checked before any file is read.
      {{"x", "--name-format", "{composer}"}, "is no field"},
      {{"x", "--name-format", ""}, "needs a format"},
      {{"x", "--name-format", "{title}", "-o", "-"}, "names files under a folder"},
      {{"-", "--name-format", "{title}", "-o", "o.mp3"}, "names files under a folder"},
      {{"--dry-run", "--set-quality", "3"}, "--dry-run shows what encoding would do"},
  };
  for (const UsageRow& c : cases) {
    std::string joined;
    // The arguments are joined in brackets for the trace, so an empty argument shows as [] and
    // arguments holding spaces stay apart.
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    EncodeOptions o;
    const std::string error = ParseOptions(c.args, &o);
    // Only a part of the message is checked, and the whole error is printed when that part is
    // missing.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(EncodeOptions, ADashIsAStandardStream) {
  const struct {
    Args args;
    Args inputs;
    std::string output;
    const char* why;
  } rows[] = {
      {{"-", "out.mp3"}, {"-"}, "out.mp3", "standard input into a file"},
      {{"-", "newname"}, {"-"}, "newname", "into lame's second name"},
      {{"in.wav", "-"}, {"in.wav"}, "-", "a file to standard output, as lame writes it"},
      {{"-o", "-", "in.wav"}, {"in.wav"}, "-", "-o - as well"},
      {{"-", "-"}, {"-"}, "-", "from a pipe into a pipe"},
      {{"--", "-", "-"}, {"-"}, "-", "after --, still the streams"},
  };
  // A lone "-" is standard input as the first name and standard output as the second, and "--"
  // does not turn it into an ordinary name.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EncodeOptions o;
    ASSERT_EQ(ParseOptions(row.args, &o), "");
    EXPECT_EQ(o.inputs, row.inputs);
    EXPECT_EQ(o.output, row.output);
  }
}

TEST(EncodeOptions, LameHabits) {
  const struct {
    Args args;
    std::function<bool(const EncodeOptions&)> expected;
    std::string note;  // part of the one note; "" for none
    const char* why;
  } rows[] = {
      {{"in.wav", "newname"},
       [](const EncodeOptions& o) {
         return o.inputs == Args{"in.wav"} && o.output == "newname" && o.outputExact;
       },
       "", "a second name that is not audio is the output, exactly"},
      {{"in.wav", "out.mp3"},
       [](const EncodeOptions& o) { return o.output == "out.mp3" && o.outputExact; }, "",
       "a second name ending in .mp3"},
      {{"--tt", "T", "--ta", "A", "--tl", "L", "--ty", "1999", "--tc", "C", "in.wav"},
       [](const EncodeOptions& o) {
         return o.texts.title == "T" && o.texts.artist == "A" && o.texts.album == "L" && o.texts.year == "1999" &&
                o.texts.comment == "C";
       },
       "", "lame's tag options are ours"},
      {{"--tn", "3/12", "in.wav"},
       [](const EncodeOptions& o) { return o.texts.track == 3 && o.texts.trackTotal == 12; }, "",
       "--tn N/M keeps the total"},
      {{"--tn", "7", "in.wav"},
       [](const EncodeOptions& o) { return o.texts.track == 7 && !o.texts.trackTotal; }, "", "--tn N"},
      {{"--tg", "17", "in.wav"}, [](const EncodeOptions& o) { return o.texts.genre == "Rock"; }, "",
       "a genre number is its ID3v1 name"},
      {{"--genre", "hip-hop", "in.wav"},
       [](const EncodeOptions& o) { return o.texts.genre == "Hip-Hop"; }, "",
       "a known name takes its own spelling"},
      {{"--tg", "Nu Jazz", "in.wav"}, [](const EncodeOptions& o) { return o.texts.genre == "Nu Jazz"; },
       "", "any other text stays"},
      {{"-V", "2.5", "in.wav"}, [](const EncodeOptions& o) { return o.runQuality == 21; },
       "using -V 2", "a tie takes the better level"},
      {{"-V", "4.6", "in.wav"}, [](const EncodeOptions& o) { return o.runQuality == 18; },
       "using -V 5", "the nearest level"},
      {{"--silent", "in.wav"}, [](const EncodeOptions& o) { return o.quiet; }, "",
       "--silent is --quiet"},
      {{"--nohist", "in.wav"}, [](const EncodeOptions& o) { return !o.quiet && !o.help; }, "",
       "no histogram to turn off"},
      {{"-h", "in.wav"}, [](const EncodeOptions& o) { return !o.help && o.inputs.size() == 1; },
       "-h is lame's encoder quality", "-h encodes, with a note"},
      {{"-q", "2", "in.wav"},
       [](const EncodeOptions& o) { return !o.quiet && o.inputs == Args{"in.wav"}; },
       "-q 2 is lame's encoder quality", "-q N is not quiet, and N is no input"},
      {{"-q0", "in.wav"}, [](const EncodeOptions& o) { return !o.quiet; }, "-q 0",
       "-qN in one word"},
      {{"-q", "in.wav"}, [](const EncodeOptions& o) { return o.quiet; }, "", "-q alone is quiet"},
  };
  // Each row parses one lame-style line, tests the result with its own predicate, and expects
  // either no note or exactly one note holding the given text.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EncodeOptions o;
    ASSERT_EQ(ParseOptions(row.args, &o), "");
    // -q followed by a number, apart or joined, is taken as lame's encoder quality with a note, so
    // the number is no input; -q before a file name stays quiet.
    EXPECT_TRUE(row.expected(o));
    // -V 2.5 lies halfway and takes 2 (row 21), -V 4.6 takes 5 (row 18), and each rounding leaves
    // a note naming the level used.
    if (row.note.empty()) {
      EXPECT_TRUE(o.notes.empty());
    } else {
      ASSERT_EQ(o.notes.size(), 1u);
      EXPECT_NE(o.notes[0].find(row.note), std::string::npos) << o.notes[0];
    }
  }
}

// Whether a second name becomes the output depends on its contents: a missing or empty file, or
// one starting with an ID3v2 header or an MP3 frame, may be replaced, while any other file stays
// an input.
TEST(EncodeOptions, ASecondNameThatReplacingWouldLoseStaysAnInput) {
  test_support::TempFolder folder("orvane-options-");
  const struct {
    std::string contents;  // of the second name; "-" for none
    bool output;
    const char* why;
  } rows[] = {
      {"-", true, "missing: the output"},
      {"", true, "empty: nothing to lose"},
      {"ID3\x04", true, "an MP3 from an earlier run, with an ID3v2 tag"},
      {"\xFF\xFB\x90\x00", true, "an MP3 from an earlier run, a frame first"},
      {"my notes, not audio", false, "a document: an input, which then fails; never overwritten"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string second = (folder.path() / "second").string();
    // Each row starts with no file, so the missing row sees none and no row sees an earlier row's
    // bytes.
    std::filesystem::remove(second);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before ParseOptions reads them.
    if (row.contents != "-") std::ofstream(second, std::ios::binary) << row.contents;
    EncodeOptions o;
    ASSERT_EQ(ParseOptions({"in.wav", second}, &o), "");
    EXPECT_EQ(o.output, row.output ? second : "");
    // When the second name stays an input, both names are inputs and the output is left empty.
    EXPECT_EQ(o.inputs.size(), row.output ? 1u : 2u);
  }
}

// Here the second name has no extension; its WAV contents alone keep it an input rather than the
// output.
TEST(EncodeOptions, ASecondNameThatIsAudioStaysAnInput) {
  test_support::TempFolder folder("orvane-options-");
  const std::string first = (folder.path() / "a.wav").string();
  const std::string second = (folder.path() / "b").string();  // audio, whatever its name
  // Both names get the same WAV bytes, so each is audio whatever its name says.
  for (const std::string& name : {first, second}) {
    const test_support::Bytes wav = test_support::PcmWav(10, 2);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
  EncodeOptions o;
  ASSERT_EQ(ParseOptions({first, second}, &o), "");
  EXPECT_EQ(o.inputs, (Args{first, second}));
  EXPECT_EQ(o.output, "");
}

}  // namespace
}  // namespace orvane::encode
