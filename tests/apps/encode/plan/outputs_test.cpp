/*
 * Table-driven tests of how the encoder names its outputs and decides what to do with outputs
 * already on disk. They follow the run's own path. First comes a base name from each input, then
 * the planned target list or a usage error for the given -o value. Next come the checks and
 * cleanup on target folders before any encoding. Last is the per-file choice of whether an
 * existing, read-only or input-clashing output is skipped or refused. Rows that touch the disk
 * work inside a TempFolder, and each loop uses SCOPED_TRACE with the row's reason so a failure
 * names its case.
 */
#include "apps/encode/plan/outputs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/encode/process/process.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Copies the bytes of the path's char8_t string into a plain std::string. Paths built with
// std::filesystem can then be compared directly with the UTF-8 strings the planning functions take
// and return, non-ASCII names included.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

using test_support::TempFolder;

// Only the final name's last dot starts an extension. "a.b.wav" keeps "a.b", a dot in a folder
// name is left alone, and a name whose only dot leads it keeps that dot.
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

TEST(PlanOutputs, EachFormOfOutputName) {
  TempFolder folder("orvane-outputs-");
  // The temporary folder exists, so giving it as the output selects the row where an existing
  // folder receives one .mp3 per input, each named after that input's base.
  const std::string dir = Utf8(folder.path());
  const struct {
    Names inputs;
    std::string output;
    // When true, the output name is used exactly as given, with no .mp3 added, as the "newname"
    // and "song.ogg" rows show.
    bool exact;
    Names expected;
    const char* why;
  } rows[] = {
      {{"a.wav", "x/b.wav"}, "", false, {"a.mp3", "x/b.mp3"}, "default: beside each input"},
      {{"a.wav"}, "out/name", false, {"out/name.mp3"}, "-o NAME gets its .mp3"},
      {{"a.wav"}, "out.mp3", false, {"out.mp3"}, "-o NAME.mp3 as it is"},
      {{"a.wav"}, "out.MP3", false, {"out.MP3"}, "any case, kept as given"},
      {{"a.wav"}, "out.wav.mp3", false, {"out.wav.mp3"}, "only the last extension counts"},
      {{"a.wav"}, "newname", true, {"newname"}, "lame's second name: exactly that name"},
      {{"a.wav"}, "song.ogg", true, {"song.ogg"}, "whatever its extension"},
      {{"x/a.wav", "y/b.wav"}, dir, false, {Utf8(folder.path() / "a.mp3"), Utf8(folder.path() / "b.mp3")},
       "an existing folder takes any number"},
      {{"a.wav"}, "later/", false, {Utf8(fs::path("later/") / "a.mp3")},
       "a trailing slash marks a folder before it exists"},
      {{"a.wav"}, "-", false, {"-"}, "standard output, with no .mp3 added"},
      {{"x/a.wav", "y/b.wav"}, "new", false, {Utf8(fs::path("new") / "a.mp3"), Utf8(fs::path("new") / "b.mp3")},
       "several inputs make a missing name a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Seeded with a stale entry that no expected list holds, so a pass proves PlanOutputs replaces
    // the vector instead of appending to it.
    Names targets{"stale"};
    // An empty string means no usage error. ASSERT stops the row here, since the targets mean
    // nothing after an error.
    ASSERT_EQ(PlanOutputs(row.inputs, row.output, row.exact, &targets), "");
    EXPECT_EQ(targets, row.expected);
  }
}

// Each row expects a usage error found by substring, or, with an empty expectation, a plan that
// must succeed. "a.wav" and "a.WAV.wav" plan "a.mp3" and "a.WAV.mp3", which differ. "a.wav" and
// "a.aiff" both want "a.mp3", and "d/a.wav" and "d/./a.wav" name one file twice.
TEST(PlanOutputs, UsageErrors) {
  const struct {
    Names inputs;
    std::string output;
    std::string expected;  // found in the error; "" none
    const char* why;
  } rows[] = {
      {{"a.wav", "b.wav"}, "one.mp3", "2 inputs", "an MP3 name for several inputs"},
      {{"a.wav", "b.wav"}, "-", "2 inputs", "standard output for several inputs"},
      {{"a.wav", "a.WAV.wav"}, "", "", "\"a\" and \"a.WAV\" differ"},
      {{"a.wav", "a.aiff"}, "", "a.mp3", "two inputs, one output"},
      {{"d/a.wav", "d/./a.wav"}, "", "both", "the same file written twice"},
      {{"a.wav"}, ".mp3", "no name before", "nothing but the extension"},
      {{"a.wav"}, "dir/.mp3", "no name before", "a folder and the extension"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Names targets;
    const std::string error = PlanOutputs(row.inputs, row.output, false, &targets);
    if (row.expected.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // The error text is streamed on a failed match so the message shows what was actually said.
      EXPECT_NE(error.find(row.expected), std::string::npos) << error;
    }
  }
}

// Each row names a target that PrepareTargets must accept or reject before encoding starts. The
// set-up puts a folder where a file would go and a plain file where a folder would be, so both
// clashes can be reached.
TEST(PrepareTargets, ChecksEveryNameBeforeAnyWork) {
  TempFolder folder("orvane-outputs-");
  fs::create_directory(folder.path() / "taken.mp3");
  std::ofstream(folder.path() / "file") << "x";
  const struct {
    Names targets;
    bool createFolders;
    std::string expected;  // found in the error; "" none
    const char* why;
  } rows[] = {
      {{Utf8(folder.path() / "taken.mp3")}, false, "is a folder", "a folder where a file goes"},
      {{Utf8(folder.path() / "missing" / "a.mp3")}, false, "does not exist", "no folder, no -o DIR/"},
      {{Utf8(folder.path() / "file" / "a.mp3")}, false, "is not a folder", "a file as the folder"},
      {{Utf8(folder.path() / "made" / "deep" / "a.mp3")}, true, "", "-o DIR/ makes the folders"},
      {{Utf8(folder.path() / "ok.mp3")}, false, "", "a plain name in a folder that is there"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // The second argument lets missing parent folders be made, as with -o DIR/. Without it, a
    // missing folder is an error.
    const std::string error = PrepareTargets(row.targets, row.createFolders);
    if (row.expected.empty()) {
      EXPECT_EQ(error, "");
      // On success the target's parent must exist afterwards, whether it was made, as with
      // "made/deep", or was already there.
      EXPECT_TRUE(fs::is_directory(platform::FromUtf8(row.targets[0]).parent_path()));
    } else {
      EXPECT_NE(error.find(row.expected), std::string::npos) << error;
    }
  }
}

// Temporaries are named ".orvane-encode-", a process id, a dash, a counter and the extension. The
// test expects only those of a process that is not running to be removed, together with such a
// temporary's ".orvane-new" rewrite.
TEST(PrepareTargets, RemovesOnlyTheStaleTemporariesOfDeadRuns) {
  TempFolder folder("orvane-outputs-");
  // No system hands out a process id this high.
  const std::string dead = ".orvane-encode-2000000000-3.mp3";
  // What a kill during the temporary's ID3v2 rewrite leaves beside it.
  const std::string deadRewrite = dead + ".orvane-new";
  // Named with this process's own id, so it belongs to a live run and must survive.
  const std::string mine = ".orvane-encode-" + std::to_string(ThisProcessId()) + "-3.mp3";
  // Near misses of the pattern, each of which must stay in place: a suffix after the extension, an
  // ordinary song, an id that is not a number, no counter, and ".orvane-new" beside a name that is
  // no temporary.
  const std::string others[] = {".orvane-encode-2000000000-3.mp3.keep", "song.mp3",
                                ".orvane-encode-x-3.mp3", ".orvane-encode-2000000000.mp3",
                                "song.mp3.orvane-new"};
  for (const std::string& name : {dead, deadRewrite, mine}) std::ofstream(folder.path() / name) << "x";
  for (const std::string& name : others) std::ofstream(folder.path() / name) << "x";
  // Preparing a target in the folder is what triggers the cleanup there; out.mp3 itself need not
  // exist.
  ASSERT_EQ(PrepareTargets({Utf8(folder.path() / "out.mp3")}, false), "");
  EXPECT_FALSE(fs::exists(folder.path() / dead)) << "a killed run's temporary";
  EXPECT_FALSE(fs::exists(folder.path() / deadRewrite)) << "a killed run's rewrite of its temporary";
  EXPECT_TRUE(fs::exists(folder.path() / mine)) << "a running process's temporary";
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder.path() / name)) << name;
}

// The input's modification time is the reference. One output is set an hour newer and one an hour
// older, so kSkipNewer can be seen both skipping and encoding again.
TEST(ExistingReason, ThePolicyForAnOutputThatIsThere) {
  TempFolder folder("orvane-outputs-");
  const fs::path input = folder.path() / "in.wav";
  const fs::path newer = folder.path() / "newer.mp3";
  const fs::path older = folder.path() / "older.mp3";
  for (const fs::path& p : {input, newer, older}) std::ofstream(p) << "x";
  const auto now = fs::last_write_time(input);
  fs::last_write_time(newer, now + std::chrono::hours(1));
  fs::last_write_time(older, now - std::chrono::hours(1));
  const struct {
    fs::path target;
    ExistingOutput policy;
    bool skipped, refused;
    const char* why;
  } rows[] = {
      {newer, ExistingOutput::kOverwrite, false, false, "the default replaces, as lame"},
      {newer, ExistingOutput::kSkipNewer, true, false, "newer than the input: done already"},
      {older, ExistingOutput::kSkipNewer, false, false, "older than the input: encoded again"},
      {folder.path() / "none.mp3", ExistingOutput::kSkipNewer, false, false, "not there"},
      {older, ExistingOutput::kRefuse, true, true, "--no-clobber refuses any that is there"},
      {folder.path() / "none.mp3", ExistingOutput::kRefuse, false, false, "not there: encoded"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Preset to the opposite of the expected value, so the row fails unless ExistingReason sets
    // the flag on every call, including calls that return no reason.
    bool refused = !row.refused;
    const std::string why = ExistingReason(Utf8(input), Utf8(row.target), row.policy, &refused);
    // A non-empty reason means the file is skipped. kRefuse both skips and flags the refusal,
    // while kSkipNewer only skips.
    EXPECT_EQ(!why.empty(), row.skipped) << why;
    EXPECT_EQ(refused, row.refused);
  }
}

// A read-only output is not replaced unless asked: a rename would replace
// it silently, where lame refuses.
TEST(ReadOnlyRefusal, AReadOnlyOutputIsKeptUnlessForced) {
  TempFolder folder("orvane-outputs-");
  const fs::path locked = folder.path() / "locked.mp3";
  const fs::path open = folder.path() / "open.mp3";
  for (const fs::path& p : {locked, open}) std::ofstream(p) << "x";
  // Only the read bits remain for owner, group and others, so the file has no write permission
  // left.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    fs::path target;
    bool force;
    bool refused;
    const char* why;
  } rows[] = {
      {locked, false, true, "read-only: refused"},
      {locked, true, false, "read-only with --force: replaced"},
      {open, false, false, "writable: replaced"},
      {folder.path() / "none.mp3", false, false, "not there"},
      {"-", false, false, "standard output"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // A non-empty text means a refusal, and it must name --force as the way past it. "-" is
    // standard output and is never refused.
    const std::string why = ReadOnlyRefusal(Utf8(row.target), row.force);
    EXPECT_EQ(!why.empty(), row.refused) << why;
    if (row.refused) {
      EXPECT_NE(why.find("--force"), std::string::npos) << why;
    }
  }
}

TEST(OutputIsInput, CatchesAnInputThatTheOutputWouldReplace) {
  TempFolder folder("orvane-outputs-");
  const fs::path input = folder.path() / "tune.mp3";  // a WAV under an odd name
  std::ofstream(input) << "RIFF";
  // True only when both names reach the same existing input. The .mp3 name shows the check does
  // not go by extension, and a missing input never matches.
  EXPECT_TRUE(OutputIsInput(Utf8(input), Utf8(input)));
  EXPECT_FALSE(OutputIsInput(Utf8(input), Utf8(folder.path() / "tune2.mp3")));
  EXPECT_FALSE(OutputIsInput(Utf8(folder.path() / "missing.wav"), Utf8(input)));
}

}  // namespace
}  // namespace orvane::encode
