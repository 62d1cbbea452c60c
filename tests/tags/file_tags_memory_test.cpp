// Running out of memory in FileTags' operations: no exception escapes, the
// store keeps no slot without an item, a failed put changes nothing, and a
// Commit that cannot build its tag leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/tags/failing_new.h"
#include "platform/code_page.h"
#include "tags/file_tags.h"
#include "tests/support/memory_file.h"
#include "tests/support/tag_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::tags {
namespace {

using test_support::ApeTag;
using test_support::Audio;
using test_support::Bytes;
using test_support::FailingAllocations;
using test_support::Id3v1;
using test_support::Item;
using test_support::Join;
using test_support::MemoryFile;

const Bytes kAudio = Audio(300);
// Names and values longer than a string's inline room, so that converting
// them takes memory.
const Bytes kApeFile =
    Join({kAudio, ApeTag({Item("Title", "A title long enough to allocate"),
                          Item("Artist", "An artist \xC3\xA9 long enough to allocate"),
                          Item("Cover", "\x01\x02\x03", 0x2),
                          Item("A name long enough to allocate", "1999")})});
const Bytes kId3v1File =
    Join({kAudio,
          Id3v1({.title = "Title", .artist = "Artist", .year = "2001", .track = 4, .genre = 8})});

// Every slot in use holds an item, names are distinct, values end in zeros.
void ExpectConsistent(FileTags& tags, const char* what, long k) {
  ASSERT_GE(tags.itemCount(), 0);
  ASSERT_LE(tags.itemCount(), kMaxItems);
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const TagItem* item = tags.ItemAt(i);
    ASSERT_NE(nullptr, item) << what << " k=" << k << " slot " << i;
    ASSERT_NE(nullptr, item->name());
    ASSERT_NE(nullptr, item->value());
    EXPECT_GT(item->valueSize(), 0);
    EXPECT_EQ(0, item->value()[item->valueSize()]);
    EXPECT_EQ(i, tags.IndexOf(item->name())) << what << " k=" << k;
  }
  EXPECT_EQ(nullptr, tags.ItemAt(tags.itemCount()));
}

std::string Dump(FileTags& tags) {
  std::string out;
  for (int32_t i = 0; i < tags.itemCount(); ++i) {
    const TagItem* item = tags.ItemAt(i);
    for (const char16_t* p = item->name(); *p; ++p) out += static_cast<char>(*p);
    out += "=" + std::string(reinterpret_cast<const char*>(item->value()), item->valueSize()) + ";";
  }
  return out;
}

// Runs op on a fresh object for k = 1, 2, ... until it runs without a refused
// allocation; check looks at the outcome of each run.
void ForEachFailure(const Bytes& contents, bool scanFirst,
                    const std::function<int32_t(FileTags&)>& op,
                    const std::function<void(FileTags&, MemoryFile&, int32_t, bool)>& check) {
  for (bool persistent : {false, true}) {
    for (long k = 1; k < 10000; ++k) {
      MemoryFile file(contents);
      file.bytes.reserve(contents.size() + 4096);  // writes must not allocate
      FileTags tags(&file, scanFirst);
      int32_t result = 0;
      bool refused = false;
      {
        FailingAllocations failing(k, persistent);
        EXPECT_NO_THROW(result = op(tags));
        refused = FailingAllocations::Refused();
      }
      ExpectConsistent(tags, persistent ? "persistent" : "once", k);
      check(tags, file, result, refused);
      if (!refused) {
        EXPECT_GT(k, 1) << "the operation allocates nothing: the test would show nothing";
        break;
      }
    }
  }
}

TEST(OutOfMemory, ScanLoadsAPrefixOfTheItems) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  for (const Bytes* contents : {&kApeFile, &kId3v1File}) {
    MemoryFile whole(*contents);
    FileTags reference(&whole, true);
    const std::string all = Dump(reference);
    ForEachFailure(
        *contents, false, [](FileTags& tags) { return tags.Scan(); },
        [&](FileTags& tags, MemoryFile& file, int32_t result, bool refused) {
          EXPECT_EQ(0, result);
          const std::string got = Dump(tags);
          if (!refused) {
            EXPECT_EQ(all, got);
          }
          EXPECT_EQ(0, file.position);
        });
  }
}

TEST(OutOfMemory, FailedPutsChangeNothing) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  MemoryFile whole(kApeFile);
  FileTags reference(&whole, true);
  const std::string before = Dump(reference);
  const struct {
    std::function<int32_t(FileTags&)> put;
    const char* why;
  } puts[] = {
      {[](FileTags& t) { return t.PutText(u"Title", "New \xE9", false); }, "replacement, ANSI"},
      {[](FileTags& t) { return t.PutText(u"Fresh", "New", true); }, "new slot"},
      {[](FileTags& t) { return t.PutWide(u"Year", u"2\u20AC"); }, "UTF-16 value"},
      {[](FileTags& t) { return t.PutBinary(u"Cover", "\x09", 1, 0x2); }, "binary value"},
      {[](FileTags& t) {
         t.PutFixedText(u"Artist", "Fixed  ", 7);  // always 0: look at the item
         const TagItem* item = t.ItemNamed(u"Artist");
         return item != nullptr && item->valueSize() == 5 ? 0 : -1;
       },
       "fixed-width field"},
  };
  for (const auto& row : puts) {
    SCOPED_TRACE(row.why);
    ForEachFailure(kApeFile, true, row.put,
                   [&](FileTags& tags, MemoryFile&, int32_t result, bool refused) {
                     if (result < 0) {
                       EXPECT_EQ(before, Dump(tags));
                     }
                     if (!refused) {
                       EXPECT_GE(result, 0);
                     }
                   });
  }
}

TEST(OutOfMemory, ReadsFailCleanly) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  ForEachFailure(
      kApeFile, true,
      [](FileTags& t) {
        char text[64];
        int32_t length = 64;
        const int32_t result = t.ReadText(u"Artist", text, &length, true);
        if (result != 0) {
          for (char c : text) EXPECT_EQ(0, c);
          return result;
        }
        EXPECT_STREQ("An artist \xC3\xA9 long enough to allocate", text);  // allocates nothing
        return result;
      },
      [](FileTags&, MemoryFile&, int32_t result, bool refused) {
        if (!refused) {
          EXPECT_EQ(0, result);
        }
      });
  ForEachFailure(
      kApeFile, true,
      [](FileTags& t) {
        char16_t text[64];
        int32_t length = 64;
        return t.ReadWide(u"Artist", text, &length);
      },
      [](FileTags&, MemoryFile&, int32_t result, bool refused) {
        if (!refused) {
          EXPECT_EQ(0, result);
        }
      });
}

TEST(OutOfMemory, RegressionCommitThatCannotBuildItsTagLeavesTheFile) {
  const platform::ScopedAnsiCodePage pin(platform::kCodePageWindows1252);
  for (bool asId3v1 : {false, true}) {
    MemoryFile goodFile(kApeFile);
    FileTags good(&goodFile, true);
    ASSERT_EQ(0, good.Commit(asId3v1));
    ForEachFailure(
        kApeFile, true, [&](FileTags& t) { return t.Commit(asId3v1); },
        [&](FileTags&, MemoryFile& file, int32_t result, bool refused) {
          if (result == 0) {
            EXPECT_EQ(goodFile.bytes, file.bytes);
          } else {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(kApeFile, file.bytes) << "a failed Commit writes and cuts nothing";
          }
          if (!refused) {
            EXPECT_EQ(0, result);
          }
        });
  }
}

// Sorting measures each item by its name as the tag stores it, made once
// with the item, so it asks for no memory at all: with every allocation
// refused it still sorts, and the order it gives is the one it gives freely.
TEST(OutOfMemory, SortKeepsItsOrderWhenItCannotMeasure) {
  MemoryFile whole(kApeFile);
  FileTags reference(&whole, true);
  ASSERT_EQ(reference.SortItems(), 0);
  const std::string sorted = Dump(reference);
  MemoryFile file(kApeFile);
  FileTags tags(&file, true);
  int32_t result = -1;
  bool refused = false;
  {
    FailingAllocations failing(1, true);
    EXPECT_NO_THROW(result = tags.SortItems());
    refused = FailingAllocations::Refused();
  }
  EXPECT_FALSE(refused) << "sorting asked for memory";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Dump(tags), sorted);
}

TEST(OutOfMemory, PathConstructorReadsAsAFileWithoutTags) {
  test_support::TempFolder temp("orvane_tags_oom_");
  const std::filesystem::path path = temp.path() / "song.mp3";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kApeFile.data()),
              static_cast<std::streamsize>(kApeFile.size()));
  }
  const std::string ascii = path.string();  // the temporary folder's name is ASCII
  const std::u16string name(ascii.begin(), ascii.end());
  long k = 1;
  for (; k < 1000; ++k) {
    std::optional<FileTags> tags;
    bool refused = false;
    {
      FailingAllocations failing(k, true);
      EXPECT_NO_THROW(tags.emplace(name.c_str(), true));
      refused = FailingAllocations::Refused();
    }
    ASSERT_TRUE(tags.has_value());
    ExpectConsistent(*tags, "path", k);
    if (k == 1) {
      // Opening by name converts the name, which takes memory: refused, the
      // file does not open and reads as one without tags.
      EXPECT_TRUE(refused);
      EXPECT_EQ(0, tags->itemCount());
      EXPECT_EQ(0, tags->TagBytes());
    }
    if (!refused) {
      EXPECT_EQ(4, tags->itemCount()) << "with memory to spare the whole tag loads";
      break;
    }
  }
  EXPECT_GT(k, 1);
}

}  // namespace
}  // namespace orvane::tags
