// Folders as inputs: what is found in them and where each file goes.
#include "apps/encode/plan/tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// Creates every missing parent folder first, so one call can place a file deep in the test tree.
// Writing in binary keeps the WAV bytes exact.
void Write(const fs::path& path, const test_support::Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Used for files the planner judges by name rather than by content, such as a cover, an MP3 to
// copy or a damaged FLAC.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Only the base names cover, folder and front, in any case, with jpg, jpeg, png or webp count.
// Another name, another extension, no extension, or extra words before the name do not.
TEST(IsCoverImage, TheNamesThatTravelWithTheMusic) {
  const struct {
    const char* name;
    bool cover;
    const char* why;
  } rows[] = {
      {"cover.jpg", true, "the usual one"},
      {"Folder.JPG", true, "any case"},
      {"front.png", true, "front, PNG"},
      {"cover.jpeg", true, "the long extension"},
      {"cover.webp", true, "WebP"},
      {"back.jpg", false, "another side of the sleeve"},
      {"cover.txt", false, "not an image"},
      {"cover", false, "no extension"},
      {"my cover.jpg", false, "only the exact names"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(IsCoverImage(row.name), row.cover);
  }
}

TEST(PlanTree, MirrorsEveryFolderUnderTheOutput) {
  test_support::TempFolder temp("orvane-tree-");
  const fs::path music = temp.path() / "music";
  const fs::path out = music / "mp3";  // inside the input: not walked
  Write(music / "A" / "one" / "01.wav", test_support::PcmWav(100, 2));
  Write(music / "A" / "one" / "cover.jpg", std::string("jpeg"));
  Write(music / "B" / "02.wav", test_support::PcmWav(100, 1));
  // Already an MP3, so it is copied with its name and case kept rather than encoded again.
  Write(music / "B" / "old.MP3", std::string("an mp3"));
  Write(music / "B" / "damaged.flac", std::string("fLaC but nothing after"));
  Write(music / "B" / "notes.txt", std::string("not music"));
  Write(music / "B" / "song.m4a", std::string("ALAC in MP4, which libsndfile does not read"));
  // A hidden folder, an earlier run's temporary and the previous output under out are all present,
  // yet none may produce an entry.
  Write(music / ".hidden" / "03.wav", test_support::PcmWav(100, 1));
  Write(music / "B" / ".orvane-encode-1-0.mp3", std::string("a temporary"));
  Write(out / "A" / "one" / "01.mp3", std::string("last run's output"));
  Write(temp.path() / "single.wav", test_support::PcmWav(100, 2));

  // One stale entry goes in first, so the exact size check below proves PlanTree replaces the
  // list.
  std::vector<TreeFile> files{{"stale", "stale", TreeAction::kCopy, "stale", ""}};
  // With its trailing separator, the folder's contents are mirrored.
  ASSERT_EQ(PlanTree({platform::ToUtf8(music) + "/", platform::ToUtf8(temp.path() / "single.wav")},
                     platform::ToUtf8(out), false, &files),
            "");
  const struct {
    fs::path input;
    fs::path target;
    TreeAction action;
  } expected[] = {
      {music / "A" / "one" / "01.wav", out / "A" / "one" / "01.mp3", TreeAction::kEncode},
      {music / "A" / "one" / "cover.jpg", out / "A" / "one" / "cover.jpg", TreeAction::kCopy},
      {music / "B" / "02.wav", out / "B" / "02.mp3", TreeAction::kEncode},
      // Not readable, but audio by its name: an input that will fail, and say so.
      {music / "B" / "damaged.flac", out / "B" / "damaged.mp3", TreeAction::kEncode},
      // Not audio: in the plan, so that it is named and counted, with no output.
      {music / "B" / "notes.txt", fs::path(), TreeAction::kLeaveOut},
      {music / "B" / "old.MP3", out / "B" / "old.MP3", TreeAction::kCopy},
      // Audio by its name that libsndfile cannot read: fails with the reason.
      {music / "B" / "song.m4a", out / "B" / "song.mp3", TreeAction::kEncode},
      {temp.path() / "single.wav", out / "single.mp3", TreeAction::kEncode},
  };
  // An exact count. The hidden folder, the temporary and everything under the output folder are
  // absent from the plan altogether, not marked kLeaveOut.
  ASSERT_EQ(files.size(), std::size(expected));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].input);
    EXPECT_EQ(platform::FromUtf8(files[i].input), expected[i].input);
    EXPECT_EQ(platform::FromUtf8(files[i].target), expected[i].target);
    EXPECT_EQ(files[i].action, expected[i].action);
    // Each entry's album is the folder its input sits in, even for the file given on its own.
    EXPECT_EQ(platform::FromUtf8(files[i].album), expected[i].input.parent_path());
  }
}

// The same one-file library is planned from several spellings of an input folder, to show which
// spellings add the folder's own name under the output.
TEST(PlanTree, AFolderWithoutItsSeparatorIsMirroredUnderItsName) {
  test_support::TempFolder temp("orvane-tree-");
  const fs::path lib = temp.path() / "lib";
  Write(lib / "Alpha Artist" / "2001 - Album" / "01.wav", test_support::PcmWav(100, 2));
  const std::string out = platform::ToUtf8(temp.path() / "out");
  const std::string artist = platform::ToUtf8(lib / "Alpha Artist");
  const struct {
    std::string input;
    fs::path expected;  // below out
    const char* why;
  } rows[] = {
      {artist, fs::path("Alpha Artist") / "2001 - Album" / "01.mp3", "as cp -r: under its own name"},
      {artist + "/", fs::path("2001 - Album") / "01.mp3", "as rsync with a slash: its contents"},
      {artist + "/.", fs::path("2001 - Album") / "01.mp3", "\".\" has no name of its own"},
      {platform::ToUtf8(lib / "Alpha Artist" / "2001 - Album" / ".."), fs::path("2001 - Album") / "01.mp3",
       "nor has \"..\""},
      {platform::ToUtf8(lib), fs::path("lib") / "Alpha Artist" / "2001 - Album" / "01.mp3", "the whole library"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<TreeFile> files;
    ASSERT_EQ(PlanTree({row.input}, out, false, &files), "");
    ASSERT_EQ(files.size(), 1u);
    // The target must be the output folder joined with the row's relative path, compared as paths
    // so separators do not matter.
    EXPECT_EQ(platform::FromUtf8(files[0].target), platform::FromUtf8(out) / row.expected);
  }
}

// The missing file is planned by name without being read, and PlanTree reports no error for it.
TEST(PlanTree, AFileAmongTheInputsIsPlannedByItsName) {
  test_support::TempFolder temp("orvane-tree-");
  std::vector<TreeFile> files;
  // A file given among folders is planned by its name; only folders are walked.
  EXPECT_EQ(PlanTree({platform::ToUtf8(temp.path() / "missing.wav")}, platform::ToUtf8(temp.path()),
                     false, &files),
            "");
  ASSERT_EQ(files.size(), 1u);
  // HasFolderInput is true for the existing temporary folder and false for the missing WAV name.
  EXPECT_TRUE(HasFolderInput({platform::ToUtf8(temp.path())}));
  EXPECT_FALSE(HasFolderInput({platform::ToUtf8(temp.path() / "missing.wav")}));
}

}  // namespace
}  // namespace orvane::encode
