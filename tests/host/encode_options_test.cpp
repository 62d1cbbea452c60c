/*
 * Checks ParseOptions, which fills an EncodeOptions from an argument list and returns a usage
 * message, or an empty string when the list is accepted. The tests cover the defaults and both the
 * "--name value" and "--name=value" spellings. They also cover action flags that need no input,
 * "--" ending option parsing, and the bounds of the numeric options. A final table of bad argument
 * lists checks each against a piece of its expected message.
 */
#include "host/encode_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::host {
namespace {

using Args = std::vector<std::string>;

TEST(EncodeOptions, Defaults) {
  EncodeOptions o;
  // An empty returned string means success; any other string is the message to show the user.
  ASSERT_EQ(ParseOptions({"in.wav"}, &o), "");
  EXPECT_EQ(o.inputs, Args{"in.wav"});
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(o.pluginPath, "");
  EXPECT_EQ(o.chunkBytes, kDefaultChunkBytes);
  EXPECT_FALSE(o.quiet);
  EXPECT_FALSE(o.noTags);
  EXPECT_FALSE(o.title.has_value());
  EXPECT_EQ(o.track, 0);
  // Only an input was given, so no action flag is set and HasAction reports false.
  EXPECT_FALSE(o.HasAction());
}

TEST(EncodeOptions, EverySpellingOfValues) {
  EncodeOptions o;
  // Separate and "=" forms are mixed on purpose. An empty --album value is accepted here, while an
  // empty -o is rejected in UsageErrors. "-3" after --track is taken as its value, not as an
  // option.
  ASSERT_EQ(ParseOptions({"-o", "out", "--plugin=p.so", "--chunk-bytes", "4097", "--title",
                          "Tür — 東京", "--artist=A", "--album", "", "--genre", "g", "--year",
                          "1999", "--comment", "c=d", "--track", "-3", "-q", "a.wav", "b.wav"},
                         &o),
            "");
  EXPECT_EQ(o.output, "out");
  EXPECT_EQ(o.pluginPath, "p.so");
  EXPECT_EQ(o.chunkBytes, 4097u);
  EXPECT_EQ(o.title, "Tür — 東京");  // bytes as given
  EXPECT_EQ(o.artist, "A");
  EXPECT_EQ(o.album, "");  // given, empty: the plug-in then puts no item
  EXPECT_EQ(o.genre, "g");
  EXPECT_EQ(o.year, "1999");
  EXPECT_EQ(o.comment, "c=d");  // only the first '=' splits
  EXPECT_EQ(o.track, -3);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.inputs, (Args{"a.wav", "b.wav"}));
}

TEST(EncodeOptions, Actions) {
  EncodeOptions o;
  // Action flags stand without any input: {"-q"} alone fails with "no input", yet this list passes
  // with inputs empty.
  ASSERT_EQ(ParseOptions({"--set-quality", "27", "--list-qualities", "--version", "--configure"}, &o),
            "");
  EXPECT_EQ(o.setQuality, 27);
  EXPECT_TRUE(o.listQualities);
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.configure);
  EXPECT_TRUE(o.inputs.empty());
  // Zero is the low end of the accepted 0 to 27 quality range; 28 and -1 are rejected in
  // UsageErrors.
  ASSERT_EQ(ParseOptions({"--set-quality=0", "x.wav"}, &o), "");
  EXPECT_EQ(o.setQuality, 0);
  EXPECT_EQ(o.inputs, Args{"x.wav"});
}

TEST(EncodeOptions, DoubleDashEndsOptions) {
  EncodeOptions o;
  // After "--" every argument is an input, so "--title" here is a file name and does not ask for a
  // value.
  ASSERT_EQ(ParseOptions({"--", "-odd.wav", "--title"}, &o), "");
  EXPECT_EQ(o.inputs, (Args{"-odd.wav", "--title"}));
}

TEST(EncodeOptions, HelpNeedsNothingElse) {
  EncodeOptions o;
  // -h passes with no input at all, unlike -q.
  ASSERT_EQ(ParseOptions({"-h"}, &o), "");
  EXPECT_TRUE(o.help);
}

TEST(EncodeOptions, Extremes) {
  EncodeOptions o;
  // 16777216 is exactly kMaxChunkBytes, and one more fails in UsageErrors. Track values span the
  // full int32 range in both spellings.
  ASSERT_EQ(ParseOptions({"--track", "-2147483648", "--chunk-bytes", "16777216", "x"}, &o), "");
  EXPECT_EQ(o.track, INT32_MIN);
  EXPECT_EQ(o.chunkBytes, kMaxChunkBytes);
  ASSERT_EQ(ParseOptions({"--track=2147483647", "x"}, &o), "");
  EXPECT_EQ(o.track, INT32_MAX);
}

struct UsageCase {
  Args args;
  const char* error;  // part of the message
};

TEST(EncodeOptions, UsageErrors) {
  const UsageCase cases[] = {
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
      {{"-"}, "standard input"},
      {{""}, "empty input"},
  };
  // Each case parses into a fresh EncodeOptions. The arguments are shown in brackets so that an
  // empty one still appears in the trace as [].
  for (const UsageCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    EncodeOptions o;
    const std::string error = ParseOptions(c.args, &o);
    // Only a substring is matched, so a message may carry more words than the table names.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orvane::host
