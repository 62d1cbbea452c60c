// The step that completes a file: its tag made and checked, then the
// temporary renamed over the target; a file whose tag is not as asked never
// replaces the one that is there.
#include "apps/encode/finish/finish.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"
#include "tags/file_tags.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::pair<std::u16string, std::string>>;

// Copies the path's char8_t UTF-8 bytes unchanged into a plain std::string, since FinishFile and
// the result fields take and hold paths as std::string.
std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Sizes the string from fs::file_size before reading, then fills it with one binary read, so the
// whole file comes back byte for byte.
std::string Contents(const fs::path& path) {
  std::string bytes(static_cast<size_t>(fs::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A file as the plug-in leaves it: audio bytes, then the tag it managed to write.
void WritePluginOutput(const fs::path& path, const Items& items) {
  // The file is truncated and given 600 0xFF bytes. With no items it gets no tag at all, which is
  // how the rows show a tag that Close failed to write.
  std::ofstream(path, std::ios::binary) << std::string(600, '\xFF');
  if (items.empty()) return;
  const std::u16string wide = platform::Utf8NameToWide(Utf8(path));
  tags::FileTags file(wide.c_str(), true);
  // ASSERT_EQ inside a void helper only returns from the helper, so a failed PutText or Commit
  // shows as a failure but the calling row still runs.
  for (const auto& [name, value] : items) ASSERT_EQ(file.PutText(name.c_str(), value.c_str(), true), 0);
  ASSERT_EQ(file.Commit(false), 0);
}

// Returns "(none)" when IndexOf gives a negative index. Otherwise it reads the text into a zeroed
// 64-byte buffer whose length starts at the buffer size.
std::string ItemText(const fs::path& path, const char16_t* name) {
  const std::u16string wide = platform::Utf8NameToWide(Utf8(path));
  tags::FileTags file(wide.c_str(), true);
  if (file.IndexOf(name) < 0) return "(none)";
  char value[64] = {};
  int32_t length = sizeof value;
  file.ReadText(name, value, &length, true);
  return value;
}

// Asks for a tag holding this artist and the optional track and total. The rows then compare what
// the finished file holds against these settings.
BatchSettings Tagged(std::optional<int32_t> track, std::optional<int32_t> total,
                     const std::string& artist = "Someone") {
  BatchSettings settings;
  settings.tags = true;
  settings.texts.artist = artist;
  settings.texts.track = track;
  settings.texts.trackTotal = total;
  return settings;
}

// Each row gets a fresh folder and a target that already holds text. A passing row must replace
// that text and a failing row must keep it.
TEST(FinishFile, ATagAsAskedReplacesTheTargetAndOnlyThen) {
  const struct {
    Items written;  // by the "plug-in"
    BatchSettings settings;
    GainItems gain;
    bool ok;
    std::string track;   // the Track item afterwards; "(none)"
    std::string reason;  // part of the error when !ok
    const char* why;
  } rows[] = {
      {{{u"Artist", "Someone"}, {u"Track", "0"}}, Tagged(std::nullopt, std::nullopt), {}, true,
       "(none)", "", "the plug-in's Track 0 is taken out when no track was given"},
      {{{u"Artist", "Someone"}, {u"Track", "3"}}, Tagged(3, 12), {}, true, "3/12", "",
       "--tn 3/12 gets its total"},
      {{{u"Artist", "Someone"}, {u"Track", "3"}}, Tagged(3, std::nullopt), {}, true, "3", "",
       "a track number as the plug-in wrote it"},
      {{}, Tagged(3, std::nullopt), {}, false, "", "lacks the tag item Artist",
       "Close could not write the tag (a full disk)"},
      {{{u"Artist", "Someone else"}, {u"Track", "3"}}, Tagged(3, std::nullopt), {}, false, "",
       "Artist is not what was asked", "a tag that is not the one asked for"},
      {{}, Tagged(3, std::nullopt), GainItems{audio::GainFigures{-20.0, 0.5}, std::nullopt}, false,
       "", "lacks the tag item Artist",
       "gain items alone into an untagged file: the artist would be lost"},
      {{{u"Artist", "Someone"}, {u"Track", "3"}}, Tagged(3, std::nullopt),
       GainItems{audio::GainFigures{-20.0, 0.5}, audio::GainFigures{-19.0, 0.7}}, true, "3", "",
       "track and album gain beside the plug-in's items"},
      {{}, BatchSettings{}, {}, true, "(none)", "", "no tag asked, none checked"},
      {{{u"Artist", "made with \xF0\x9F\x8E\xB9"}, {u"Track", "3"}},
       Tagged(3, std::nullopt, "made with \xF0\x9F\x8E\xB9"), {}, true, "3", "",
       "a character beyond the 16-bit plane is compared as the bytes stored"},
  };
  // SCOPED_TRACE adds the row's why text to any failure, since all rows share the same checks.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    test_support::TempFolder folder("orvane-finish-");
    const fs::path temporary = folder.path() / ".orvane-encode-1-0.mp3";
    const fs::path target = folder.path() / "out.mp3";
    std::ofstream(target, std::ios::binary) << "the previous run's file";
    WritePluginOutput(temporary, row.written);
    EncodeResult result;
    // FinishFile sees a successful encode whose output is the temporary. On success it must point
    // outputPath at the target instead.
    result.ok = true;
    result.outputPath = Utf8(temporary);
    FinishFile(row.settings, row.gain, Utf8(folder.path() / "in.wav"), Utf8(target), &result);
    EXPECT_EQ(result.ok, row.ok) << result.error;
    // The temporary must be gone after both outcomes, not only after a rename.
    EXPECT_FALSE(fs::exists(temporary)) << "no temporary stays either way";
    if (row.ok) {
      EXPECT_EQ(result.outputPath, Utf8(target));
      EXPECT_EQ(ItemText(target, u"Track"), row.track);
      EXPECT_EQ(result.outputBytes, fs::file_size(target));
      // Only the row with an album figure checks album gain. Its -19.0 gives "+1.00 dB", one dB
      // below the "+2.00 dB" that -20.0 gives for the track in the lock test.
      if (row.gain.album) {
        EXPECT_EQ(ItemText(target, u"REPLAYGAIN_ALBUM_GAIN"), "+1.00 dB");
      }
    } else {
      EXPECT_EQ(Contents(target), "the previous run's file") << "the old file is kept";
      // rfind with a start position of 0 can only match at the front, so comparing the result with
      // 0 checks that the error begins with the target path and ": ".
      EXPECT_EQ(result.error.rfind(Utf8(target) + ": ", 0), 0u) << result.error;
      EXPECT_NE(result.error.find(row.reason), std::string::npos) << result.error;
    }
  }
}

// From its scan to its last write the finishing step holds the editors'
// lock: while another editor holds it, the finish waits and changes nothing,
// and then works on what that editor left.
TEST(FinishFile, WaitsWhileAnotherEditorHoldsTheLock) {
  test_support::TempFolder folder("orvane-finish-");
  const fs::path temporary = folder.path() / ".orvane-encode-1-0.mp3";
  const fs::path target = folder.path() / "out.mp3";
  WritePluginOutput(temporary, {{u"Artist", "Someone"}, {u"Track", "3"}});
  const std::string before = Contents(temporary);
  const std::u16string wide = platform::Utf8NameToWide(Utf8(temporary));
  // The temporary is locked exclusively before FinishFile starts, so the finish meets a lock that
  // is already held.
  auto editor = std::make_unique<platform::HandleFile>();
  ASSERT_EQ(editor->Open(wide.c_str()), 0);
  ASSERT_EQ(editor->Lock(platform::FileLockMode::kExclusive, 0), platform::FileLockResult::kLocked);

  EncodeResult result;
  result.ok = true;
  result.outputPath = Utf8(temporary);
  std::atomic<bool> done{false};
  // FinishFile runs on its own thread so the main thread can watch it stay blocked. The main
  // thread reads result only after join, while done is atomic because it is read before join.
  std::thread finish([&] {
    FinishFile(Tagged(3, 12), {audio::GainFigures{-20.0, 0.5}, std::nullopt},
               Utf8(folder.path() / "in.wav"), Utf8(target), &result);
    done = true;
  });
  // The half-second sleep only shows that nothing moved in that time. It gives a finish that
  // ignored the lock time to act.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(done) << "the finish went ahead while another editor held the lock";
  EXPECT_EQ(Contents(temporary), before) << "the file changed under another editor's lock";
  EXPECT_FALSE(fs::exists(target));
  {
    // The other editor's own change, made under its lock.
    tags::FileTags tags(editor.get(), true);
    ASSERT_EQ(tags.PutText(u"Comment", "theirs", true), 0);
    ASSERT_EQ(tags.Commit(false), 0);
  }
  editor.reset();  // releases the lock
  // join must come after the reset, because joining while the lock is still held would wait
  // forever on the blocked finish.
  finish.join();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ItemText(target, u"Track"), "3/12");
  EXPECT_EQ(ItemText(target, u"Comment"), "theirs") << "the finish scanned after the other edit";
  // The track figure of -20.0 passed to FinishFile shows in the file as "+2.00 dB".
  EXPECT_EQ(ItemText(target, u"REPLAYGAIN_TRACK_GAIN"), "+2.00 dB");
}

TEST(FinishFile, AFailedRunIsLeftAsItIs) {
  test_support::TempFolder folder("orvane-finish-");
  const fs::path target = folder.path() / "out.mp3";
  std::ofstream(target) << "kept";
  // ok is left at its default and only the error is set, so FinishFile receives a run that already
  // failed.
  EncodeResult result;
  result.error = "in.wav: reading the audio data failed";
  FinishFile(BatchSettings{}, {}, "in.wav", Utf8(target), &result);
  EXPECT_FALSE(result.ok);
  // The error must come back unchanged, and the target must not be touched.
  EXPECT_EQ(result.error, "in.wav: reading the audio data failed");
  EXPECT_EQ(Contents(target), "kept");
}

}  // namespace
}  // namespace orvane::encode
