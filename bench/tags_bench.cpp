// The tag component over files in memory: Scan of a large APEv2 tag, and the
// Commit that Close makes (seven items, replacing the tag of an earlier run).
// Besides time, each reports what it asks of the file and of the heap, and
// fails when Scan or Commit breaks its read or write budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/counting_file.h"
#include "tags/file_tags.h"

namespace orvane::bench {
namespace {

using tags::FileTags;

// Stand-in audio followed by the APEv2 tag that FileTags writes for puts.
template <typename Puts>
std::vector<uint8_t> TaggedFile(size_t audioBytes, Puts puts) {
  CountingFile file(std::vector<uint8_t>(audioBytes, 0x55));
  FileTags tags(&file, false);
  puts(tags);
  tags.Commit(false);
  return file.file.bytes;
}

void PutCloseItems(FileTags& tags) {
  tags.PutText(u"Title", "A Title of Some Length", true);
  tags.PutText(u"Artist", "An Artist", true);
  tags.PutText(u"Album", "An Album", true);
  tags.PutText(u"Genre", "Rock", true);
  tags.PutText(u"Year", "2024", true);
  tags.PutText(u"Comment", "Encoded by the Orvane plug-in", true);
  tags.PutText(u"Track", "7", true);
}

// Forgets the calls of the set-up (the puts scan first).
void ResetFileCounters(CountingFile& file) {
  file.file.reads = 0;
  file.file.writes = 0;
  file.bytesRead = 0;
}

void SetFileCounters(benchmark::State& state, const CountingFile& file) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["reads"] = file.file.reads / n;
  state.counters["bytesRead"] = static_cast<double>(file.bytesRead) / n;
  state.counters["writes"] = file.file.writes / n;
}

// A tag of 200 text items and a 1 MiB picture: the ID3v1 check, the footer
// and the whole item area must come in three reads.
void BM_ScanLargeApeTag(benchmark::State& state) {
  CountingFile file(TaggedFile(64 * 1024, [](FileTags& tags) {
    const std::string text(200, 't');
    for (int i = 0; i < 200; ++i) {
      char16_t name[] = u"Item..";
      name[4] = static_cast<char16_t>(u'A' + i / 26);
      name[5] = static_cast<char16_t>(u'a' + i % 26);
      tags.PutText(name, text.c_str(), true);
    }
    const std::vector<uint8_t> picture(1 << 20, 0xA5);
    tags.PutBinary(u"Cover Art (Front)", picture.data(), 1 << 20, 2);
  }));
  FileTags tags(&file, false);
  ResetFileCounters(file);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    tags.Scan();
    allocations += AllocationCount() - start;
  }
  if (tags.itemCount() != 201) state.SkipWithError("the tag did not load whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tags.TagBytes());
  SetFileCounters(state, file);
  ReportAllocations(state, allocations);
  if (file.file.reads != 3 * state.iterations()) state.SkipWithError("Scan took more than 3 reads");
}
BENCHMARK(BM_ScanLargeApeTag);

// A commit of seven items over the tag that is already there (what
// `orvane-tags set` does). The tag must go out in one write. Finding the old
// tags reads its footer, its items and header to check it whole, then 35
// bytes in front of it (the footer's place and an ID3v1 marker); then the old
// tag once more, to be put back should the write fail.
void BM_CommitSevenItems(benchmark::State& state) {
  CountingFile file(TaggedFile(4 << 20, PutCloseItems));
  FileTags tags(&file, false);
  PutCloseItems(tags);
  ResetFileCounters(file);
  const size_t size = file.file.bytes.size();
  const int64_t oldTagBytes = static_cast<int64_t>(size) - (4 << 20);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    benchmark::DoNotOptimize(tags.Commit(false));
    allocations += AllocationCount() - start;
  }
  if (file.file.bytes.size() != size) state.SkipWithError("the commit changed the file's size");
  SetFileCounters(state, file);
  ReportAllocations(state, allocations);
  if (file.file.writes != state.iterations())
    state.SkipWithError("Commit took more than one write");
  if (file.bytesRead != (35 + 2 * oldTagBytes) * static_cast<int64_t>(state.iterations()))
    state.SkipWithError("Strip read beyond its checks");
}
BENCHMARK(BM_CommitSevenItems);

// All of Close's tagging on a file in memory: seven puts into a store that
// reads nothing, and the append of the tag. The file is cut back to its audio
// after each round, so that every round tags the same untagged file.
void BM_TagFinishedFile(benchmark::State& state) {
  CountingFile file(std::vector<uint8_t>(4 << 20, 0x5A));
  const size_t audio = file.file.bytes.size();
  file.file.bytes.reserve(audio + 4096);  // the appends must not allocate
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t start = AllocationCount();
    FileTags tags(&file, false);
    tags.StartUntagged();
    PutCloseItems(tags);
    benchmark::DoNotOptimize(tags.AppendTag());
    allocations += AllocationCount() - start;
    file.file.bytes.resize(audio);
  }
  SetFileCounters(state, file);
  ReportAllocations(state, allocations);
}
BENCHMARK(BM_TagFinishedFile);

}  // namespace
}  // namespace orvane::bench
