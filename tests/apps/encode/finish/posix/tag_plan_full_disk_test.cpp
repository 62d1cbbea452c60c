// The tag plan on a disk that fills up (RLIMIT_FSIZE): every failed write
// fails the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/encode/finish/tag_plan.h"
#include "tests/support/posix/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Room for the APE tag at the end but not for the ID3v2 tag in front: the
// plan fails with a reason naming the ID3v2 tag. A failed ID3v2 write was
// only a warning, and the file then replaced a good output.
TEST(ApplyTagPlanFullDisk, AFailedId3v2WriteFailsTheFile) {
  test_support::TempFolder folder("orvane-tag-plan-");
  const fs::path path = folder.path() / "x.mp3";
  const std::string audio(100000, '\x55');
  std::ofstream(path, std::ios::binary) << audio;
  BatchSettings settings;
  settings.tagOutput.enabled = true;
  settings.tagOutput.ape = true;
  settings.tagOutput.id3v2 = true;
  id3v2::Values carried;
  carried.properties["TITLE"] = {"A title"};
  carried.properties["ARTIST"] = {"Someone"};
  std::vector<std::string> warnings;
  const TagPlan plan = PlanTags(settings, {}, carried, &warnings);
  ASSERT_TRUE(plan.ape);
  ASSERT_TRUE(plan.id3v2.has_value());
  std::string why;
  {
    test_support::FileSizeLimit limit(audio.size() + 1000);
    if (!limit.active()) GTEST_SKIP() << "RLIMIT_FSIZE cannot be set here";
    why = ApplyTagPlan(plan, Utf8(path));
  }
  EXPECT_NE(why.find("ID3v2"), std::string::npos) << "'" << why << "'";
  std::ifstream in(path, std::ios::binary);
  std::string start(audio.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  EXPECT_TRUE(start == audio) << "the audio was touched";
}

}  // namespace
}  // namespace orvane::encode
