/*
 * Checks DropTrackItem on a file of 1000 audio bytes. First the file is given a tag holding Artist
 * and Track, and the call must take out only Track and keep the audio. Then a file that was never
 * tagged is passed in; it must come back as true with its size unchanged.
 */
#include "apps/encode/track_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/utf8_name.h"
#include "tags/file_tags.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

// u8string yields char8_t, so its bytes are copied one by one into a std::string, the form of path
// that DropTrackItem and Utf8NameToWide take.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

TEST(DropTrackItem, RemovesOnlyTheTrackAndKeepsTheAudio) {
  test_support::TempFolder folder("orvane-track-item-");
  const std::string path = Utf8(folder.path() / "x.mp3");
  const std::string audio(1000, '\x55');
  std::ofstream(folder.path() / "x.mp3", std::ios::binary) << audio;
  {
    // These tags live in their own block, so they are out of scope before DropTrackItem opens the
    // same file.
    const std::u16string wide = platform::Utf8NameToWide(path);
    tags::FileTags tags(wide.c_str(), true);
    tags.PutText(u"Artist", "A", true);
    tags.PutText(u"Track", "0", true);
    ASSERT_EQ(tags.Commit(false), 0);
  }
  ASSERT_TRUE(DropTrackItem(path));
  const std::u16string wide = platform::Utf8NameToWide(path);
  tags::FileTags tags(wide.c_str(), true);
  EXPECT_EQ(tags.itemCount(), 1);
  EXPECT_EQ(tags.IndexOf(u"Track"), -1);
  EXPECT_GE(tags.IndexOf(u"Artist"), 0);
  // The file must hold the 1000 audio bytes plus exactly what the remaining tag reports as its
  // size, so no audio byte was dropped or added.
  EXPECT_EQ(fs::file_size(folder.path() / "x.mp3"), audio.size() + static_cast<size_t>(tags.TagBytes()));

  // A file without the item, or without a tag, is left as it is.
  const std::string bare = Utf8(folder.path() / "bare.mp3");
  std::ofstream(folder.path() / "bare.mp3", std::ios::binary) << audio;
  // The call still returns true on an untagged file and writes nothing.
  EXPECT_TRUE(DropTrackItem(bare));
  EXPECT_EQ(fs::file_size(folder.path() / "bare.mp3"), audio.size());
}

}  // namespace
}  // namespace orvane::encode
