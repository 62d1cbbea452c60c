/*
 * These tests cover TakeTagOutputOptions, which removes the tag-output options from an argument
 * list in place, fills a TagOutput and returns an empty string or a usage message. Arguments it
 * does not own stay in order for ParseOptions. The tables check defaults, aliases, inline and
 * separate values, the ID3v2 version, the cover option and the error messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/encode/command_line/tag_options.h"

namespace orvane::encode {
namespace {

using Args = std::vector<std::string>;

// With no options, both tag kinds are written at ID3v2.3. Everything after "--" is left untouched,
// including "--" itself.
TEST(TagOutputOptions, KindsAndVersion) {
  struct Row {
    Args args;
    bool ape;
    bool id3v2;
    id3v2::Version version;
    Args rest;  // what ParseOptions still gets
    const char* why;
  };
  const Row rows[] = {
      {{"in.wav"}, true, true, id3v2::Version::k23, {"in.wav"}, "both by default, 2.3"},
      {{"--tags", "ape", "in.wav"}, true, false, id3v2::Version::k23, {"in.wav"}, "APE only"},
      {{"--tags=id3v2", "in.wav"}, false, true, id3v2::Version::k23, {"in.wav"}, "inline value"},
      {{"--id3v2-only", "in.wav"}, false, true, id3v2::Version::k23, {"in.wav"}, "lame's alias"},
      {{"--tags", "ape", "--add-id3v2"}, true, true, id3v2::Version::k23, {}, "lame's other alias"},
      {{"--id3v2-version", "4", "-V", "2"}, true, true, id3v2::Version::k24, {"-V", "2"},
       "2.4 on request; other options stay"},
      {{"--", "--tags"}, true, true, id3v2::Version::k23, {"--", "--tags"},
       "after -- everything is an input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The call edits the vector, so each row works on a copy.
    Args args = row.args;
    TagOutput out;
    // An empty return means the arguments held no usage error.
    EXPECT_EQ("", TakeTagOutputOptions(&args, &out));
    EXPECT_EQ(row.ape, out.ape);
    EXPECT_EQ(row.id3v2, out.id3v2);
    EXPECT_EQ(row.version, out.version);
    EXPECT_EQ(row.rest, args);
  }
}

TEST(TagOutputOptions, CoverAndItsAlias) {
  // Both spellings set coverPath and consume the file name that follows, leaving only the input.
  for (const char* option : {"--cover", "--ti"}) {
    SCOPED_TRACE(option);
    Args args = {option, "front.jpg", "in.flac"};
    TagOutput out;
    EXPECT_EQ("", TakeTagOutputOptions(&args, &out));
    EXPECT_EQ("front.jpg", out.coverPath);
    EXPECT_EQ(Args{"in.flac"}, args);
  }
}

TEST(TagOutputOptions, UsageErrors) {
  struct Row {
    Args args;
    std::string starts;
    const char* why;
  };
  const Row rows[] = {
      {{"--tags", "all"}, "--tags takes both, ape or id3v2", "unknown kind"},
      {{"--tags"}, "--tags needs a value", "no value"},
      {{"--id3v2-version", "2"}, "--id3v2-version takes 3 or 4", "no 2.2"},
      {{"--cover"}, "--cover needs a value", "no file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Args args = row.args;
    TagOutput out;
    const std::string problem = TakeTagOutputOptions(&args, &out);
    // Only the start of the message is checked; rfind(starts, 0) == 0 holds when the problem
    // begins with it.
    EXPECT_EQ(0u, problem.rfind(row.starts, 0)) << problem;
  }
}

}  // namespace
}  // namespace orvane::encode
