// Every kind of bad input a host can hand the exports, one row each, driven
// through the plug-in module itself (the DLL on the Windows legs) against the
// real encoder library or fakes. For every row: the results we document, no
// crash, nothing leaked (the heap in use and the open descriptors or handles
// come back to where they were), no file left behind where Open failed, and a
// normal run afterwards works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/text_convert.h"
#include "plugin/exports.h"
#include "tests/plugin/ape_reader.h"
#include "tests/plugin/plugin_copy.h"
#include "tests/plugin/run_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;

// The encoder library a row runs against.
enum class Encoder {
  kFake,               // the fake with every entry point, as fake_lame.cfg says
  kFakeWithoutInfoTag, // the fake without beWriteInfoTag
  kNone,               // no encoder library at all
  kReal,               // the platform's real one, beside the plug-in in bin/
};

const char* FakeVariant(Encoder encoder) {
  return encoder == Encoder::kFakeWithoutInfoTag ? "no_info_tag" : "full";
}

// Heap that one row, run three more times, may take on without a leak: the
// allocator's and the loader's caches. A lost output buffer (64 KiB), a copy
// of a long text (100 KB) or a stream record per run would pass it.
constexpr uint64_t kHeapTolerance = 48 * 1024;
constexpr int kRepeats = 3;

std::vector<int16_t> Tone(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  return samples;
}

// What the calls of a row returned.
struct Outcome {
  bool opened = false;
  std::vector<int32_t> writes;
  bool operator==(const Outcome& o) const { return opened == o.opened && writes == o.writes; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << (o.opened ? "opened" : "refused") << ", writes {";
  for (const int32_t w : o.writes) out << ' ' << w;
  return out << " }";
}

// One loaded plug-in in a row's folder, with the encoder the row asks for.
class Session : public PluginExports, public FakeEncoderFiles {
 public:
  Session(const fs::path& folder, Encoder encoder) : FakeEncoderFiles(folder), encoder_(encoder) {
    const fs::path built = ExecutableFolder() / ORVANE_PLUGIN_FROM_TEST;
    fs::path plugin = built;
    if (encoder == Encoder::kReal) {
      // The real encoder sits beside the built plug-in; load that one.
      UseEncoderFolder(built.parent_path());
    } else {
      plugin = folder / built.filename();
      fs::copy_file(built, plugin, fs::copy_options::overwrite_existing);
      if (encoder != Encoder::kNone) PutFake(FakeVariant(encoder));
      UseEncoderFolder(folder);
    }
    library_ = std::make_unique<LoadedLibrary>(plugin);
    if (library_->loaded()) complete_ = LookUp(*library_);
  }
  ~Session() {
    library_.reset();
    UseEncoderFolder(fs::path());
  }

  bool loaded() const { return complete_; }
  std::string Base(const std::string& name) const { return (folder() / name).string(); }

  // Puts a fake variant beside the copied plug-in, with no settings.
  void PutFake(const char* variant) const {
    std::error_code error;
    FakeEncoderFiles::PutFake(variant, error);
    ASSERT_FALSE(error) << error.message();
    Configure("");
  }
  // The entry points that the fake's log records, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : Log()) calls.push_back(CallOf(line));
    return calls;
  }
  Encoder encoder() const { return encoder_; }

  // A whole run: OpenEx, then each write of (samples, byte count) while the
  // run is open, then Close.
  Outcome Run(const char* path, const TrackInfo* info, uint32_t rate, uint32_t channels,
              uint32_t flags, const std::vector<std::pair<const void*, uint32_t>>& writes) {
    Outcome outcome;
    outcome.opened = openEx(path, info, 0, rate, channels, flags) != nullptr;
    if (!outcome.opened) return outcome;
    for (const auto& [samples, bytes] : writes) outcome.writes.push_back(write(samples, bytes));
    close();
    return outcome;
  }

 private:
  Encoder encoder_;
  std::unique_ptr<LoadedLibrary> library_;
  bool complete_ = false;
};

struct Row {
  const char* why;
  Encoder encoder;
  const char* fakeConfig;
  // The calls; the run is over (closed or never opened) when it returns.
  std::function<Outcome(Session&)> act;
  Outcome expected;
  // Further checks of what the calls left, or null.
  std::function<void(Session&)> check = nullptr;
};

// Names in the folder, but the fake's own files and the quality store.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("fake_lame", 0) == 0 || name == "config") continue;
    names.insert(name);
  }
  return names;
}

const std::vector<int16_t>& OneWrite() {
  static const std::vector<int16_t> samples = Tone(4608);  // 2,304 stereo frames
  return samples;
}
std::pair<const void*, uint32_t> Bytes(uint32_t count) { return {OneWrite().data(), count}; }
constexpr uint32_t kOneWriteBytes = 4608 * 2;

// A run at 44,100 Hz, stereo, of one write.
Outcome PlainRun(Session& s, const std::string& path, const TrackInfo* info = nullptr) {
  return s.Run(path.c_str(), info, 44100, 2, 0, {Bytes(kOneWriteBytes)});
}

// A path of exactly `bytes` bytes in the session's folder.
std::string PathOfLength(const Session& s, size_t bytes) {
  const std::string folder = s.folder().string() + std::string(1, fs::path::preferred_separator);
  return folder + std::string(bytes - folder.size(), 'p');
}

const Outcome kRefused{false, {}};
const Outcome kOneGoodWrite{true, {1}};

const std::string& LongText() {
  static const std::string text = [] {
    std::string t(100'000, 'x');
    for (size_t i = 0; i < t.size(); i += 10) t[i] = static_cast<char>('a' + i / 10 % 26);
    return t;
  }();
  return text;
}

std::optional<ApeTagSeen> TagOf(const std::string& file) {
  return ReadApeTagAtEnd(ReadBytes(file));
}

std::vector<Row> PathRows() {
  const auto path = [](const char* name) {
    return [name](Session& s) { return PlainRun(s, s.Base(name)); };
  };
  return {
      {"null path, Open", Encoder::kFake, "",
       [](Session& s) { return Outcome{s.open(nullptr, nullptr, 0) != nullptr, {}}; }, kRefused},
      {"null path, OpenEx", Encoder::kFake, "",
       [](Session& s) { return s.Run(nullptr, nullptr, 44100, 2, 0, {Bytes(4)}); }, kRefused},
      // Would have made a hidden ".mp3" in the current folder.
      {"empty path", Encoder::kFake, "",
       [](Session& s) { return s.Run("", nullptr, 44100, 2, 0, {Bytes(4)}); }, kRefused,
       [](Session&) { EXPECT_FALSE(fs::exists(".mp3")); }},
      {"path of 255 bytes: the longest that fits", Encoder::kFake, "",
       [](Session& s) { return PlainRun(s, PathOfLength(s, 255)); }, kOneGoodWrite,
       [](Session& s) { EXPECT_TRUE(fs::exists(PathOfLength(s, 255) + ".mp3")); }},
      {"path of 256 bytes", Encoder::kReal, "",
       [](Session& s) { return PlainRun(s, PathOfLength(s, 256)); }, kRefused},
      {"path of 4,096 bytes", Encoder::kFake, "",
       [](Session& s) { return PlainRun(s, PathOfLength(s, 4096)); }, kRefused},
      {"output folder that does not exist", Encoder::kReal, "", path("missing/song"), kRefused,
       [](Session& s) { EXPECT_FALSE(fs::exists(s.folder() / "missing")); }},
      {"output folder that is not writable", Encoder::kFake, "",
       [](Session& s) {
         const std::string base = UnwritableFolder() + std::string(1, fs::path::preferred_separator) +
                                  "orvane-song";
         return PlainRun(s, base);
       },
       kRefused},
  };
}

std::vector<Row> SampleFormatRows() {
  return {
      {"OpenEx flags 1", Encoder::kFake, "",
       [](Session& s) { return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 1, {Bytes(4)}); },
       kRefused},
      // Only the low 16 bits are flags.
      {"OpenEx flags 0x10000", Encoder::kFake, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 0x10000, {Bytes(kOneWriteBytes)});
       },
       kOneGoodWrite},
      // Only mono and stereo: 0 and 3 channels are refused (they used to
      // encode as stereo); 65,537 is 1 in the low 16 bits: mono.
      {"0 channels", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 0, 0, {Bytes(kOneWriteBytes)});
       },
       kRefused},
      {"3 channels", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 3, 0, {Bytes(kOneWriteBytes), Bytes(6)});
       },
       kRefused},
      {"65,537 channels", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 65537, 0, {Bytes(kOneWriteBytes)});
       },
       kOneGoodWrite},
      {"a rate the encoder refuses", Encoder::kFake, "init_result 2\n",
       [](Session& s) { return PlainRun(s, s.Base("song")); }, kRefused},
      // No call could be kept inside the output buffer at so low a rate.
      {"1 Hz", Encoder::kReal, "",
       [](Session& s) { return s.Run(s.Base("song").c_str(), nullptr, 1, 2, 0, {Bytes(4)}); },
       kRefused},
      {"0 Hz", Encoder::kReal, "",
       [](Session& s) { return s.Run(s.Base("song").c_str(), nullptr, 0, 2, 0, {Bytes(4)}); },
       kRefused},
      // The encoder resamples it to a rate MPEG has.
      {"1,000,000 Hz", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 1'000'000, 2, 0, {Bytes(kOneWriteBytes)});
       },
       kOneGoodWrite,
       [](Session& s) {
         const std::vector<uint8_t> file = ReadBytes(s.Base("song") + ".mp3");
         ASSERT_GE(file.size(), 2u);
         EXPECT_EQ(file[0], 0xFF);  // an MPEG frame (the encoder's Info header)
         EXPECT_EQ(file[1] & 0xE0, 0xE0);
       }},
  };
}

std::vector<Row> WriteRows() {
  return {
      {"Write of 0, 1 and 4,097 bytes", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 0,
                      {Bytes(0), Bytes(1), Bytes(4097)});
       },
       {true, {1, 1, 1}}},
      {"Write of 40,000,000 bytes", Encoder::kFake, "output none\n",
       [](Session& s) {
         static const std::vector<int16_t> big(20'000'000, 0x1234);
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 0, {{big.data(), 40'000'000}});
       },
       kOneGoodWrite},
      // The encoder would read behind the null pointer; it is not called.
      {"Write of a null pointer and 4,096 bytes", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 0,
                      {{nullptr, 4096}, Bytes(kOneWriteBytes)});
       },
       {true, {0, 1}}},
      // No sample to read: the encoder's result decides, as for 0 bytes.
      {"Write of a null pointer and 1 byte", Encoder::kReal, "",
       [](Session& s) {
         return s.Run(s.Base("song").c_str(), nullptr, 44100, 2, 0, {{nullptr, 1}});
       },
       kOneGoodWrite},
      // The file takes its first 4 KiB, then no more: Write says so, Close
      // still closes and releases everything.
      {"a full disk", Encoder::kFake, "",
       [](Session& s) {
         const std::optional<std::string> full = FullDiskBase(s.folder());
         FileSizeLimit limit(4096);
         const std::string base = limit.active() || !full ? s.Base("song") : *full;
         return s.Run(base.c_str(), nullptr, 44100, 2, 0, {Bytes(kOneWriteBytes), Bytes(kOneWriteBytes)});
       },
       {true, {0, 0}}},
  };
}

std::vector<Row> OutOfOrderRows() {
  return {
      {"Write and Close before any Open", Encoder::kFake, "",
       [](Session& s) {
         Outcome o;
         o.writes.push_back(s.write(OneWrite().data(), kOneWriteBytes));
         o.writes.push_back(s.close());
         return o;
       },
       {false, {0, 0}},
       // The encoder library was not even loaded.
       [](Session& s) { EXPECT_TRUE(s.Calls().empty()); }},
      {"Write after Close, Close twice, Open while open", Encoder::kFake, "",
       [](Session& s) {
         Outcome o;
         o.opened = s.openEx(s.Base("song").c_str(), nullptr, 0, 44100, 2, 0) != nullptr;
         o.writes.push_back(s.open(s.Base("other").c_str(), nullptr, 0) == nullptr ? 0 : 1);
         o.writes.push_back(s.write(OneWrite().data(), kOneWriteBytes));
         s.close();
         o.writes.push_back(s.write(OneWrite().data(), kOneWriteBytes));
         o.writes.push_back(s.close());
         return o;
       },
       {true, {0, 1, 0, 0}},
       [](Session& s) { EXPECT_FALSE(fs::exists(s.Base("other") + ".mp3")); }},
  };
}

std::vector<Row> TrackTextRows() {
  return {
      {"texts of 100,000 bytes", Encoder::kFake, "",
       [](Session& s) {
         const TrackInfo info{1, LongText().c_str(), LongText().c_str(), LongText().c_str(),
                              LongText().c_str(), LongText().c_str(), LongText().c_str()};
         return PlainRun(s, s.Base("song"), &info);
       },
       kOneGoodWrite,
       [](Session& s) {
         const std::optional<ApeTagSeen> tag = TagOf(s.Base("song") + ".mp3");
         ASSERT_TRUE(tag.has_value());
         for (const char* name : {"Title", "Artist", "Album", "Genre", "Year", "Comment"}) {
           EXPECT_EQ(tag->items.at(name), LongText()) << name;
         }
       }},
      // A host that hands over ANSI text by mistake: converted, so that the tag
      // holds UTF-8 only (mutagen refuses a tag with a text that is not).
      {"texts that are not UTF-8", Encoder::kFake, "",
       [](Session& s) {
         const TrackInfo info{1, "Zo\xEB", "Caf\xE9 \x80", nullptr, nullptr, nullptr, "\xFF\xFE"};
         return PlainRun(s, s.Base("song"), &info);
       },
       kOneGoodWrite,
       [](Session& s) {
         const std::optional<ApeTagSeen> tag = TagOf(s.Base("song") + ".mp3");
         ASSERT_TRUE(tag.has_value());
         EXPECT_EQ(tag->items.at("Title"), platform::AnsiToUtf8("Zo\xEB"));
         EXPECT_NE(tag->items.at("Title"), "Zo\xEB");
         EXPECT_EQ(tag->items.at("Artist"), platform::AnsiToUtf8("Caf\xE9 \x80"));
         EXPECT_EQ(tag->items.at("Comment"), platform::AnsiToUtf8("\xFF\xFE"));
       }},
  };
}

std::vector<Row> EncoderLibraryRows() {
  return {
      {"no encoder library", Encoder::kNone, "",
       [](Session& s) {
         Outcome o = PlainRun(s, s.Base("song"));
         o.writes.push_back(s.queryEncoder() == nullptr ? 0 : 1);
         return o;
       },
       {false, {0}}},
      {"an encoder library without beWriteInfoTag", Encoder::kFakeWithoutInfoTag, "",
       [](Session& s) { return PlainRun(s, s.Base("song")); }, kOneGoodWrite,
       [](Session& s) {
         const std::vector<std::string> calls = s.Calls();
         EXPECT_NE(std::find(calls.begin(), calls.end(), "beWriteVBRHeader"), calls.end());
       }},
      {"beInitStream fails", Encoder::kFake, "init_result 1\n",
       [](Session& s) { return PlainRun(s, s.Base("song")); }, kRefused,
       [](Session& s) {
         const std::vector<std::string> calls = s.Calls();
         EXPECT_EQ(std::count(calls.begin(), calls.end(), "beEncodeChunk"), 0);
       }},
  };
}

// The quality store of one row, empty while the row runs and afterwards.
class RowStore {
 public:
  explicit RowStore(const fs::path& folder) {
    UseStoreIn(folder);
    ClearStore();
  }
  ~RowStore() { ClearStore(); }
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
};

// One row in a folder and a store of its own, with a plug-in loaded for it
// alone: the documented results, nothing left behind, and a normal run after.
void ExpectDocumentedResultNothingLeftAndTheNextRunWorks(const Row& row) {
  const test_support::TempFolder temp("orvane-bad-");
  const RowStore store(temp.path() / "config");
  const fs::path dir = temp.path();
  Session session(dir, row.encoder);
  ASSERT_TRUE(session.loaded());
  // A run and two refused Opens first: what the encoder library's first load
  // and first refused stream bring in for good (the system libraries it
  // imports and what wine sets up for them) is no leak of a row.
  if (row.encoder != Encoder::kNone) {
    ASSERT_EQ(PlainRun(session, session.Base("warm-up")), kOneGoodWrite);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(PlainRun(session, ""), kRefused);
    fs::remove(session.Base("warm-up") + ".mp3");
    session.ClearLog();
  }
  session.Configure(row.fakeConfig);

  const std::set<std::string> filesBefore = FilesIn(dir);
  const std::optional<uint64_t> handlesBefore = OpenHandleCount();
  const Outcome outcome = row.act(session);
  EXPECT_EQ(outcome, row.expected);
  if (row.check) row.check(session);
  // Nothing of a refused run is left: no file, no descriptor or handle.
  if (!outcome.opened) {
    EXPECT_EQ(FilesIn(dir), filesBefore);
  }
  EXPECT_EQ(OpenHandleCount(), handlesBefore);

  // The same calls again and again take no more memory than the first time.
  const std::optional<uint64_t> heapBefore = HeapBytesInUse();
  for (int i = 0; i < kRepeats; ++i) EXPECT_EQ(row.act(session), row.expected) << "repeat " << i;
  const std::optional<uint64_t> heapAfter = HeapBytesInUse();
  if (heapBefore && heapAfter) {
    EXPECT_LE(*heapAfter, *heapBefore + kHeapTolerance);
  }
  EXPECT_EQ(OpenHandleCount(), handlesBefore);

  // And the plug-in still encodes a run as normal.
  if (row.encoder != Encoder::kReal) session.PutFake("full");
  const TrackInfo info{7, "Next", nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(PlainRun(session, session.Base("next"), &info), kOneGoodWrite);
  const std::optional<ApeTagSeen> tag = TagOf(session.Base("next") + ".mp3");
  ASSERT_TRUE(tag.has_value());
  EXPECT_EQ(tag->items.at("Title"), "Next");
}

TEST(BadInput, ThePath) {
  for (const Row& row : PathRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

TEST(BadInput, TheSampleFormat) {
  for (const Row& row : SampleFormatRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

TEST(BadInput, Write) {
  for (const Row& row : WriteRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

TEST(BadInput, CallsOutOfOrder) {
  for (const Row& row : OutOfOrderRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

TEST(BadInput, TheTracksTexts) {
  for (const Row& row : TrackTextRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

TEST(BadInput, TheEncoderLibrary) {
  for (const Row& row : EncoderLibraryRows()) {
    SCOPED_TRACE(row.why);
    ExpectDocumentedResultNothingLeftAndTheNextRunWorks(row);
  }
}

}  // namespace
}  // namespace orvane::test_support
