// POSIX: how the Windows modes map onto descriptors: no sharing modes,
// read-only fallback by permission, close-on-exec, creation mode, UTF-8 names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tests/platform/temp_dir.h"

namespace orvane::platform {
namespace {

using test_support::Pattern;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

// The descriptor of this process that refers to path, or -1.
int DescriptorOf(const std::filesystem::path& path) {
  const auto target = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto link = std::filesystem::read_symlink(entry.path(), error);
    if (!error && link == target) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Root passes every permission check; act as an unprivileged user instead.
class ScopedUnprivileged {
 public:
  ScopedUnprivileged() {
    if (geteuid() == 0) {
      active_ = seteuid(65534) == 0;  // nobody
      failed_ = !active_;
    }
  }
  ~ScopedUnprivileged() {
    if (active_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;
  bool failed() const { return failed_; }

 private:
  bool active_ = false;
  bool failed_ = false;
};

// A file renamed over the name, or the name removed, is told from the file
// that is open; after a swap the handle works on the other file, under its
// own name, with the other's lock.
TEST(HandleFilePosix, StillNamedAndSwapFollowTheFileNotTheName) {
  TempDir dir;
  const std::filesystem::path song = dir.root() / "song.mp3";
  const std::filesystem::path other = dir.root() / "other.mp3";
  WriteFileBytes(song, "old");
  WriteFileBytes(other, "new bytes");
  const std::u16string songName = Utf8NameToWide(song.string());
  const std::u16string otherName = Utf8NameToWide(other.string());
  HandleFile file(NameCalls::kFull);
  ASSERT_EQ(0, file.Open(songName.c_str()));
  EXPECT_TRUE(file.StillNamed());
  HandleFile replacement(NameCalls::kFull);
  ASSERT_EQ(0, replacement.Open(otherName.c_str()));
  ASSERT_EQ(FileLockResult::kLocked, replacement.Lock(FileLockMode::kExclusive, 0));
  std::filesystem::rename(other, song);
  EXPECT_FALSE(file.StillNamed()) << "another file was renamed over the name";
  file.Swap(replacement);
  EXPECT_TRUE(file.StillNamed()) << "the handle now holds the file the name shows";
  EXPECT_EQ(9, file.Size());
  EXPECT_EQ(0, file.Flush());
  // The lock came along: a second opener of the name cannot take it.
  HandleFile second(NameCalls::kFull);
  ASSERT_EQ(0, second.Open(songName.c_str()));
  EXPECT_EQ(FileLockResult::kBusy, second.Lock(FileLockMode::kExclusive, 0));
  std::filesystem::remove(song);
  EXPECT_FALSE(file.StillNamed()) << "the name is gone";
}

TEST(HandleFilePosix, UnwritableFileOpensReadOnly) {
  TempDir dir;
  const std::string data = Pattern(40);
  WriteFileBytes(dir.Path("ro.bin"), data);
  ASSERT_EQ(chmod(dir.Path("ro.bin").c_str(), 0444), 0);
  ScopedUnprivileged unprivileged;
  if (unprivileged.failed()) GTEST_SKIP() << "cannot drop root to test permissions";
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("ro.bin").c_str()), 0);
  EXPECT_EQ(file.readOnly(), 1);
  int32_t written = 77;
  EXPECT_EQ(file.Write("x", 1, &written), kWriteShort);
  EXPECT_EQ(written, 0);
  ASSERT_EQ(file.Seek(-10, kSeekEnd), 0);
  EXPECT_EQ(file.Truncate(), -1);
  EXPECT_EQ(file.Size(), 40);
  file.Close();
  EXPECT_EQ(ReadFileBytes(dir.Path("ro.bin")), data);
}

// POSIX has no mandatory share modes: a file we created is open to others.
TEST(HandleFilePosix, NoShareModes) {
  TempDir dir;
  HandleFile creator;
  ASSERT_EQ(creator.Create(dir.Wide("c.bin").c_str()), 0);
  HandleFile other;
  EXPECT_EQ(other.Open(dir.Wide("c.bin").c_str()), 0);
  EXPECT_EQ(other.readOnly(), 0);
}

TEST(HandleFilePosix, DescriptorsAreCloseOnExecAndClosedOnReopen) {
  TempDir dir;
  WriteFileBytes(dir.Path("a.bin"), Pattern(4));
  WriteFileBytes(dir.Path("b.bin"), Pattern(4));
  const size_t before = OpenDescriptors();
  {
    HandleFile file;
    ASSERT_EQ(file.Open(dir.Wide("a.bin").c_str()), 0);
    const int fd = DescriptorOf(dir.Path("a.bin"));
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    ASSERT_EQ(file.Open(dir.Wide("b.bin").c_str()), 0);
    EXPECT_EQ(DescriptorOf(dir.Path("a.bin")), -1);  // the first file was closed
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);  // destruction closes
}

TEST(HandleFilePosix, CreateUsesMode0666LessTheUmask) {
  TempDir dir;
  const mode_t previous = umask(022);
  HandleFile file;
  const int32_t created = file.Create(dir.Wide("m.bin").c_str());
  umask(previous);
  ASSERT_EQ(created, 0);
  struct stat info {};
  ASSERT_EQ(stat(dir.Path("m.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(HandleFilePosix, CreateNewIsTheUsersAloneAndFollowsNoLink) {
  TempDir dir;
  const mode_t previous = umask(0);
  HandleFile file;
  const int32_t created = file.CreateNew(dir.Wide("n.bin").c_str());
  umask(previous);
  ASSERT_EQ(created, 0);
  struct stat info {};
  ASSERT_EQ(stat(dir.Path("n.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A link at the name, even one that leads nowhere, is something there: no
  // file is made where it leads.
  ASSERT_EQ(symlink(dir.Path("target.bin").c_str(), dir.Path("link.bin").c_str()), 0);
  EXPECT_EQ(file.CreateNew(dir.Wide("link.bin").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("target.bin")));
}

// The test program runs in the plain C locale: names become UTF-8 bytes.
TEST(HandleFilePosix, NamesAreUtf8InThePlainLocale) {
  TempDir dir;
  const std::u16string name = dir.root().u16string() + u"/caf\u00E9 \u20AC.bin";
  HandleFile file;
  ASSERT_EQ(file.Create(name.c_str()), 0);
  EXPECT_EQ(access((dir.root().string() + "/caf\xC3\xA9 \xE2\x82\xAC.bin").c_str(), F_OK), 0);
}

// POSIX paths are not Windows': longer than 259 units, with characters
// beyond U+FFFF, they open, and the name kept is the name given.
TEST(HandleFilePosix, LongNamesAndCharactersBeyondThePlaneOpen) {
  struct Row {
    std::string folders;  // UTF-8, below the test's folder
    std::string leaf;
    size_t atLeastUnits;
    const char* why;
  };
  const std::string fifty(50, 'd');
  const Row rows[] = {
      {fifty + "/" + fifty + "/" + fifty + "/" + fifty + "/" + fifty, std::string(40, 'f') + ".mp3", 300,
       "a 300-unit path through nested folders"},
      {"\xF0\x9F\x8E\xB5 folder", "\xF0\x9F\x8E\xB5 song.mp3", 0, "an emoji folder and name"},
      {fifty + "/" + fifty + "/" + fifty + "/" + fifty + "/\xF0\x9F\x8E\xB5" + fifty,
       "A\xF0\x9F\x8E\xB5" "B" + std::string(60, 'f'), 300, "both"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string folder = dir.root().string() + "/" + row.folders;
    std::filesystem::create_directories(folder);
    const std::string utf8 = folder + "/" + row.leaf;
    WriteFileBytes(utf8, Pattern(10));
    const std::u16string name = Utf8NameToWide(utf8);
    ASSERT_GE(name.size(), row.atLeastUnits);
    HandleFile file;
    ASSERT_EQ(file.Open(name.c_str()), 0);
    EXPECT_EQ(file.readOnly(), 0);
    EXPECT_EQ(file.Size(), 10);
    std::u16string kept(kMaxNameUnits, u'\xFFFF');
    EXPECT_EQ(file.Name(kept.data()), 0);
    EXPECT_EQ(std::u16string(kept.c_str()), name);
    ASSERT_EQ(file.Create((name + u".new").c_str()), 0);
    EXPECT_EQ(access((utf8 + ".new").c_str(), F_OK), 0);
  }
}

// unlink removes a file without write permission; Windows refuses one with
// the read-only attribute. The tag component never deletes.
TEST(HandleFilePosix, DeleteIgnoresTheFilesOwnPermissions) {
  TempDir dir;
  WriteFileBytes(dir.Path("ro.bin"), Pattern(4));
  ASSERT_EQ(chmod(dir.Path("ro.bin").c_str(), 0444), 0);
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("ro.bin").c_str()), 0);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("ro.bin")));
}

}  // namespace
}  // namespace orvane::platform
