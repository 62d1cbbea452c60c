// FileTags over real files: the path constructor with its own HandleFile.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/handle_file.h"
#include "tags/file_tags.h"
#include "tests/support/tag_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags {
namespace {

namespace fs = std::filesystem;
using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;

// Each test gets a fresh temporary folder, and Write always targets the same song.mp3 inside it,
// so a test holds one file at a time.
class RealFiles : public ::testing::Test {
 protected:
  fs::path Write(const Bytes& bytes) {
    const fs::path path = dir_ / "song.mp3";
    // Truncating matters when a test writes twice: a longer earlier file would otherwise leave its
    // tail behind the new bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode returns the file byte for byte, so the tests can compare it with the bytes that
    // were written.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // ASCII paths only, so that no code page is involved.
  static std::u16string Wide(const fs::path& path) {
    const std::string s = path.string();
    // Each byte becomes one char16_t with the same value, which gives the right text only while
    // every byte is below 0x80.
    return std::u16string(s.begin(), s.end());
  }

  test_support::TempFolder temp_{"orvane_tags_"};
  // dir_ is built from temp_, which works only because temp_ is declared first; swapping the two
  // fields would read an unbuilt folder.
  const fs::path dir_ = temp_.path();
};

TEST_F(RealFiles, CommitReplacesTheTagsOfAFile) {
  const Bytes audio = Audio(5000);
  const fs::path path = Write(Join({audio, ApeTag({Item("Album", "A")}), Id3v1({.title = "x"})}));
  {
    FileTags tags(Wide(path).c_str(), true);
    EXPECT_TRUE(tags.hasId3v1());
    ASSERT_EQ(0, tags.PutText(u"Title", "New", true));
    EXPECT_EQ(0, tags.Commit(false));
  }
  const Bytes after = Read(path);
  ASSERT_GE(after.size(), audio.size());
  // The audio must survive untouched at the front; only the bytes after it may change.
  EXPECT_EQ(audio, Bytes(after.begin(), after.begin() + static_cast<long>(audio.size())));
  FileTags check(Wide(path).c_str(), true);
  EXPECT_EQ(2000, check.apeVersion());
  // Tag bytes equal everything after the audio, so the old APE tag and the ID3v1 block were
  // replaced rather than left behind the new tags.
  EXPECT_EQ(static_cast<int32_t>(after.size() - audio.size()), check.TagBytes());
  EXPECT_EQ(2, check.itemCount());  // Album from the APE tag; Title (the block's track 0 and
                                    // genre 255 say none)
  EXPECT_NE(nullptr, check.ItemNamed(u"Album"));
}

TEST_F(RealFiles, StripWithRescan) {
  const Bytes audio = Audio(300);
  // The empty ID3v1 block adds no items, which is why the count before stripping is 1.
  const fs::path path = Write(Join({audio, Id3v1({}), ApeTag({Item("Title", "T")}, true)}));
  FileTags tags(Wide(path).c_str(), true);
  EXPECT_EQ(1, tags.itemCount());
  EXPECT_EQ(0, tags.Strip(true));
  EXPECT_EQ(0, tags.itemCount());
  EXPECT_EQ(0, tags.TagBytes());
  // After stripping, the file is exactly the audio again, with both tags gone.
  EXPECT_EQ(audio, Read(path));
}

// A path that does not exist loads with no items and no tag bytes, and Strip still reports 0.
TEST_F(RealFiles, MissingFileReadsAsUntaggedAndCannotBeWritten) {
  const std::u16string missing = Wide(dir_ / "missing.mp3");
  FileTags tags(missing.c_str(), true);
  EXPECT_EQ(0, tags.itemCount());
  EXPECT_EQ(0, tags.TagBytes());
  EXPECT_EQ(0, tags.Strip(false));
  tags.PutText(u"Title", "T", true);
  // Commit fails with kWriteShort and must not create the file.
  EXPECT_EQ(platform::kWriteShort, tags.Commit(false));
  EXPECT_FALSE(fs::exists(dir_ / "missing.mp3"));
}

// A FileTags built from a HandleFile pointer reads through that handle, and the handle stays
// usable after the FileTags is destroyed.
TEST_F(RealFiles, BorrowedFileStaysOpen) {
  const fs::path path = Write(Join({Audio(300), ApeTag({Item("Title", "T")})}));
  platform::HandleFile file;
  ASSERT_EQ(0, file.Open(Wide(path).c_str()));
  {
    FileTags tags(&file, true);
    EXPECT_EQ(1, tags.itemCount());
  }
  // The size is still the 300 audio bytes plus the APE tag's bytes, so reading neither wrote to
  // the file nor truncated it.
  EXPECT_EQ(300 + 15 + 32, file.Size());
}

}  // namespace
}  // namespace orvane::tags
