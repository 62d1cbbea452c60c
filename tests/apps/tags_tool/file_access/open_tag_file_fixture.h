// The file that the OpenTagFile tests share: 100 bytes in a folder of its
// own, and another program's handle that holds the lock.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags_tool {

class OpenTagFileLock : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_, std::ios::binary) << std::string(100, 'a'); }

  // Another program's handle on the file, holding the lock in mode.
  void HoldLock(platform::HandleFile* other, platform::FileLockMode mode) const {
    ASSERT_EQ(other->Open(platform::Utf8NameToWide(path_).c_str()), 0);
    ASSERT_EQ(other->Lock(mode, 0), platform::FileLockResult::kLocked);
  }

  test_support::TempFolder temp_{"orvane_tags_file_"};
  const std::string path_ = (temp_.path() / "song.mp3").string();
};

}  // namespace orvane::tags_tool
