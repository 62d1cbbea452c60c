/*
 * Checks how output names are planned. DefaultOutputBase drops the last extension of an input
 * name, and PlanOutputs turns the inputs plus an output that is empty, a name, a name ending in
 * .mp3 or a folder into bases without an extension. PlanOutputs hands the bases back through its
 * vector argument and returns "" on success or a message on a usage error. OutputIsInput tells
 * when an output would land on an existing input.
 */
#include "apps/encode/outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Turns a path into a std::string of its UTF-8 bytes, the form PlanOutputs takes and returns.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

using test_support::TempFolder;

// Only a dot inside the last path component and after its first character starts an extension.
TEST(OutputBase, DropsOnlyTheLastExtensionOfTheName) {
  const struct {
    const char* input;
    const char* base;
    const char* why;
  } cases[] = {
      {"song.wav", "song", "the extension dropped"},
      {"dir/song.WAV", "dir/song", "in a folder, any case"},
      {"song", "song", "no extension"},
      {"a.b.wav", "a.b", "only the last extension"},
      {"dir.v2/song", "dir.v2/song", "a dot in the folder is no extension"},
      {".hidden", ".hidden", "a leading dot is part of the name"},
      {"Café.wav", "Café", "a name that is not ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DefaultOutputBase(c.input), c.base);
  }
}

TEST(PlanOutputs, DefaultIsBesideEachInput) {
  Names bases;
  ASSERT_EQ(PlanOutputs({"a.wav", "x/b.wav"}, "", &bases), "");
  EXPECT_EQ(bases, (Names{"a", "x/b"}));
}

TEST(PlanOutputs, OneInputTakesTheBaseAsGiven) {
  Names bases;
  ASSERT_EQ(PlanOutputs({"a.wav"}, "out/name", &bases), "");
  EXPECT_EQ(bases, Names{"out/name"});
}

// Each output given with its .mp3 loses that one extension, whatever its case.
TEST(PlanOutputs, ANameWithItsMp3IsHandedOverWithoutIt) {
  // The plug-in appends ".mp3" itself: "out.mp3" must not become "out.mp3.mp3".
  const struct {
    const char* output;
    const char* base;
    const char* why;
  } cases[] = {
      {"out.mp3", "out", "the extension dropped"},
      {"dir/out.mp3", "dir/out", "in a folder"},
      {"out.MP3", "out", "any case; the plug-in writes \".mp3\""},
      {"out.wav.mp3", "out.wav", "only the last one"},
      {"out", "out", "without: as given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Names bases;
    ASSERT_EQ(PlanOutputs({"a.wav"}, c.output, &bases), "");
    EXPECT_EQ(bases, Names{c.base});
  }
  Names bases;
  // ".mp3" and "dir/.mp3" leave no name once the extension is dropped, so both are refused.
  EXPECT_NE(PlanOutputs({"a.wav"}, ".mp3", &bases).find("no name before"), std::string::npos);
  EXPECT_NE(PlanOutputs({"a.wav"}, "dir/.mp3", &bases).find("no name before"), std::string::npos);
}

// With a folder as output, each base is the folder plus the input's name without its own folder.
TEST(PlanOutputs, AFolderTakesAnyNumber) {
  TempFolder folder("orvane-outputs-");
  const std::string dir = Utf8(folder.path());
  Names bases;
  ASSERT_EQ(PlanOutputs({"x/a.wav", "y/b.wav"}, dir, &bases), "");
  EXPECT_EQ(bases, (Names{Utf8(folder.path() / "a"), Utf8(folder.path() / "b")}));
  // A trailing slash marks a folder even before it exists.
  ASSERT_EQ(PlanOutputs({"a.wav"}, "later/", &bases), "");
  EXPECT_EQ(bases, Names{Utf8(fs::path("later/") / "a")});
}

TEST(PlanOutputs, UsageErrors) {
  Names bases;
  EXPECT_NE(PlanOutputs({"a.wav", "b.wav"}, "one", &bases).find("2 inputs"), std::string::npos);
  // "a.wav" gives "a" and "a.WAV.wav" gives "a.WAV", so the bases differ and the call succeeds.
  EXPECT_EQ(PlanOutputs({"a.wav", "a.WAV.wav"}, "", &bases), "");  // "a" and "a.WAV" differ
  // Both inputs give the base "a", and the error names the clash by its output, a.mp3.
  EXPECT_NE(PlanOutputs({"a.wav", "a.aiff"}, "", &bases).find("a.mp3"), std::string::npos);
  // "d/./a.wav" is "d/a.wav" spelled another way, so both inputs name one file.
  EXPECT_NE(PlanOutputs({"d/a.wav", "d/./a.wav"}, "", &bases).find("both"), std::string::npos);
}

TEST(OutputIsInput, CatchesAnInputThatTheOutputWouldReplace) {
  TempFolder folder("orvane-outputs-");
  const fs::path input = folder.path() / "tune.mp3";  // a WAV under an odd name
  std::ofstream(input) << "RIFF";
  const std::string base = Utf8(folder.path() / "tune");
  // The input already has the .mp3 name that base would produce. A different base, or an input
  // that does not exist, does not count.
  EXPECT_TRUE(OutputIsInput(Utf8(input), base));
  EXPECT_FALSE(OutputIsInput(Utf8(input), base + "2"));
  EXPECT_FALSE(OutputIsInput(Utf8(folder.path() / "missing.wav"), base));
}

}  // namespace
}  // namespace orvane::encode
