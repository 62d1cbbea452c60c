// Windows: the CreateFileA modes as other handles see them (sharing), the
// read-only attribute, and names in the ANSI code page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/handle_file.h"
#include "tests/platform/temp_dir.h"
#include "win32compat/types.h"

namespace orvane::platform {
namespace {

using test_support::Pattern;
using test_support::ReadFileBytes;
using test_support::TempDir;
using test_support::WriteFileBytes;

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Another opener of the same file, as another process would be; null when
// the system refuses it.
UniqueHandle OpenOther(const std::filesystem::path& path, DWORD access, DWORD sharing) {
  HANDLE h = CreateFileW(path.wstring().c_str(), access, sharing, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

TEST(HandleFileWin32, ReadWriteOpenSharesReadingAndWriting) {
  TempDir dir;
  WriteFileBytes(dir.Path("f.bin"), Pattern(10));
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("f.bin").c_str()), 0);
  ASSERT_EQ(file.readOnly(), 0);
  EXPECT_TRUE(OpenOther(dir.Path("f.bin"), kReadWrite, kShareBoth));
  EXPECT_TRUE(OpenOther(dir.Path("f.bin"), GENERIC_READ, kShareBoth));
  // We write: an opener that will not share writing is refused.
  EXPECT_FALSE(OpenOther(dir.Path("f.bin"), GENERIC_READ, FILE_SHARE_READ));
  // We do not share deleting.
  EXPECT_FALSE(OpenOther(dir.Path("f.bin"), DELETE, kShareBoth | FILE_SHARE_DELETE));
}

TEST(HandleFileWin32, OpenFallsBackToReadOnlyWhenWritingIsNotShared) {
  TempDir dir;
  WriteFileBytes(dir.Path("f.bin"), Pattern(10));
  const UniqueHandle reader = OpenOther(dir.Path("f.bin"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader);
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("f.bin").c_str()), 0);
  EXPECT_EQ(file.readOnly(), 1);
  int32_t written = 77;
  EXPECT_EQ(file.Write("x", 1, &written), kWriteShort);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(file.Truncate(), -1);
  EXPECT_EQ(file.Size(), 10);
  // A read-only open shares reading only.
  EXPECT_TRUE(OpenOther(dir.Path("f.bin"), GENERIC_READ, kShareBoth));
}

TEST(HandleFileWin32, OpenFailsWhenAnotherShareNothing) {
  TempDir dir;
  WriteFileBytes(dir.Path("f.bin"), Pattern(10));
  const UniqueHandle owner = OpenOther(dir.Path("f.bin"), GENERIC_READ, 0);
  ASSERT_TRUE(owner);
  HandleFile file;
  EXPECT_EQ(file.Open(dir.Wide("f.bin").c_str()), -1);
  EXPECT_EQ(file.Size(), -1);
}

TEST(HandleFileWin32, CreateSharesNothingUntilClosed) {
  TempDir dir;
  HandleFile creator;
  ASSERT_EQ(creator.Create(dir.Wide("c.bin").c_str()), 0);
  EXPECT_FALSE(OpenOther(dir.Path("c.bin"), GENERIC_READ, kShareBoth));
  HandleFile other;
  EXPECT_EQ(other.Open(dir.Wide("c.bin").c_str()), -1);
  // Opening something else closes the created file first.
  WriteFileBytes(dir.Path("d.bin"), Pattern(3));
  ASSERT_EQ(creator.Open(dir.Wide("d.bin").c_str()), 0);
  EXPECT_EQ(other.Open(dir.Wide("c.bin").c_str()), 0);
  EXPECT_EQ(other.readOnly(), 0);
}

TEST(HandleFileWin32, ReadOnlyAttributeOpensReadOnly) {
  TempDir dir;
  const std::string data = Pattern(50);
  WriteFileBytes(dir.Path("ro.bin"), data);
  ASSERT_TRUE(SetFileAttributesW(dir.Path("ro.bin").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  // wine keeps the attribute as Unix permissions, which do not bind root.
  if (OpenOther(dir.Path("ro.bin"), GENERIC_WRITE, kShareBoth)) {
    GTEST_SKIP() << "the read-only attribute is not enforced here (wine run as root)";
  }
  HandleFile file;
  ASSERT_EQ(file.Open(dir.Wide("ro.bin").c_str()), 0);
  EXPECT_EQ(file.readOnly(), 1);
  char buffer[50] = {};
  int32_t got = 0;
  EXPECT_EQ(file.Read(buffer, 50, &got), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), data);
  int32_t written = 77;
  EXPECT_EQ(file.Write("x", 1, &written), kWriteShort);
  EXPECT_EQ(file.Seek(-10, kSeekEnd), 0);
  EXPECT_EQ(file.Truncate(), -1);
  EXPECT_EQ(file.Create(dir.Wide("ro.bin").c_str()), -1);  // cannot be emptied either
  EXPECT_EQ(file.Delete(), -1);                           // nor deleted
  EXPECT_EQ(ReadFileBytes(dir.Path("ro.bin")), data);
}

// Names reach CreateFileA in the ANSI code page (1252 under wine).
TEST(HandleFileWin32, NamesGoThroughTheAnsiCodePage) {
  TempDir dir;
  const std::u16string name = dir.root().u16string() + u"\\caf\u00E9 \u20AC.bin";
  HandleFile file;
  ASSERT_EQ(file.Create(name.c_str()), 0);
  file.Close();
  EXPECT_TRUE(std::filesystem::exists(dir.root() / L"caf\u00E9 \u20AC.bin"));
}

}  // namespace
}  // namespace orvane::platform
