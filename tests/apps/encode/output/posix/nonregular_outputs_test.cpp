// Outputs that are not regular files, which only POSIX makes this easy.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/encode/plan/outputs.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

TEST(PrepareTargets, RefusesAFifoOrADeviceAsTheOutput) {
  test_support::TempFolder folder("orvane-nonregular-");
  const fs::path fifo = folder.path() / "out.mp3";
  // mkfifo makes a named pipe at the output path with owner-only permissions.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = folder.path() / "link.mp3";
  // The link must be refused as well, so the check has to follow links to the FIFO.
  fs::create_symlink(fifo, link);
  const struct {
    std::string target;
    const char* why;
  } rows[] = {
      {fifo.string(), "a FIFO, which would wait for a reader"},
      {link.string(), "a link to a FIFO"},
      {"/dev/null", "a device, which a rename would replace with a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string error = PrepareTargets({row.target}, false);
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  }
  // After each refusal the FIFO is still a FIFO and /dev/null is still a character device, so
  // PrepareTargets replaced neither of them.
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

}  // namespace
}  // namespace orvane::encode
