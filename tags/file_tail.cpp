#include "tags/file_tail.h"

#include <memory>
#include <new>

#include "tags/ape_footer.h"
#include "tags/ape_item.h"
#include "tags/file_access.h"
#include "tags/id3v1_block.h"
#include "tags/lyrics3_block.h"

namespace orvane::tags {

namespace {

// One step back over what ends the file's first `end` bytes.
struct Step {
  enum Kind { kAudio, kApe, kId3v1, kFault } kind = kAudio;
  int32_t bytes = 0;  // what the tag takes, Lyrics3 block included for kId3v1
  int32_t lyricsBytes = 0;
  TailFault fault = TailFault::kNone;
  int32_t oversizeTagSize = 0;
};

Step Fault(TailFault fault) {
  Step step;
  step.kind = Step::kFault;
  step.fault = fault;
  return step;
}

// The APE tag whose last 32 bytes, record, end the file's first end bytes:
// footer, items and a claimed header all checked.
Step ApeStep(platform::ByteFile* file, int32_t end, const uint8_t* record) {
  const ApeFooter footer = ParseFooter(record);
  // A header record at the end is what a tagger that writes the header first
  // leaves when it is stopped: its size counts items that are not there.
  if ((footer.flags & kFlagIsHeader) != 0) return Fault(TailFault::kLoneApeHeader);
  if (footer.version > kApeVersionWritten) return Fault(TailFault::kApeNewerVersion);
  if (footer.tagSize < kFooterBytes || footer.itemCount < 0 ||
      footer.itemCount > kMaxFooterItems) {
    return Fault(TailFault::kApeFooterDamaged);
  }
  if (footer.tagSize - kFooterBytes > kMaxItemAreaBytes) {
    Step step = Fault(TailFault::kApeOversize);
    step.oversizeTagSize = footer.tagSize;
    return step;
  }
  if (footer.tagSize > end) return Fault(TailFault::kApeBeyondFile);
  const bool headerClaimed = (footer.flags & kFlagHasHeader) != 0;
  if (headerClaimed && footer.tagSize > end - kFooterBytes) {
    return Fault(TailFault::kApeHeaderMissing);
  }
  const int32_t headerBytes = headerClaimed ? kFooterBytes : 0;
  const int32_t areaSize = footer.tagSize - kFooterBytes;
  const int32_t readSize = headerBytes + areaSize;
  const int32_t start = end - kFooterBytes - readSize;
  if (readSize > 0) {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[readSize]);
    if (!bytes) return Fault(TailFault::kNoMemory);
    if (!ReadAt(file, start, bytes.get(), readSize)) return Fault(TailFault::kUnreadable);
    if (headerClaimed && !IsHeaderOf(bytes.get(), footer)) {
      return Fault(TailFault::kApeHeaderMissing);
    }
    if (!ItemsFillArea(bytes.get() + headerBytes, areaSize, footer.itemCount)) {
      return Fault(TailFault::kApeItemsDamaged);
    }
  }
  Step step;
  step.kind = Step::kApe;
  step.bytes = end - start;
  return step;
}

// The ID3v1 block that ends the file's first end bytes, with the Lyrics3
// block in front of it when there is one.
Step Id3v1Step(platform::ByteFile* file, int32_t end) {
  Step step;
  step.kind = Step::kId3v1;
  step.bytes = kId3v1Bytes;
  const int32_t blockAt = end - kId3v1Bytes;
  if (blockAt < kLyrics3TrailerBytes) return step;
  uint8_t trailer[kLyrics3TrailerBytes];
  if (!ReadAt(file, blockAt - kLyrics3TrailerBytes, trailer, kLyrics3TrailerBytes)) {
    return Fault(TailFault::kUnreadable);
  }
  if (!IsLyrics3Trailer(trailer)) return step;
  const int32_t lyrics = Lyrics3BlockBytes(trailer);
  if (lyrics < 0 || lyrics > blockAt) return Fault(TailFault::kLyrics3Damaged);
  uint8_t begin[kLyrics3BeginBytes];
  if (!ReadAt(file, blockAt - lyrics, begin, kLyrics3BeginBytes)) {
    return Fault(TailFault::kUnreadable);
  }
  if (!IsLyrics3Begin(begin)) return Fault(TailFault::kLyrics3Damaged);
  step.bytes += lyrics;
  step.lyricsBytes = lyrics;
  return step;
}

Step StepBack(platform::ByteFile* file, int32_t end) {
  // A file of 32 bytes or less is never taken for an APE tag, nor one of 128
  // or less for an ID3v1 block.
  if (end > kFooterBytes) {
    uint8_t record[kFooterBytes];
    if (!ReadAt(file, end - kFooterBytes, record, kFooterBytes)) {
      return Fault(TailFault::kUnreadable);
    }
    // No ID3v1 block holds "APETAGEX" there: whatever stands 128 bytes
    // before the end belongs to the APE record.
    if (HasApeMagic(record)) return ApeStep(file, end, record);
  }
  if (end > kId3v1Bytes) {
    uint8_t marker[3];
    if (!ReadAt(file, end - kId3v1Bytes, marker, 3)) return Fault(TailFault::kUnreadable);
    if (IsId3v1Marker(marker)) return Id3v1Step(file, end);
  }
  return Step();
}

}  // namespace

const char* TailFaultText(TailFault fault) {
  switch (fault) {
    case TailFault::kNone:
      break;
    case TailFault::kLoneApeHeader:
      return "it ends in an APE header with no tag behind it (a tag write that stopped "
             "part-way)";
    case TailFault::kApeFooterDamaged:
      return "it ends in an APE footer whose size or item count no tag can have";
    case TailFault::kApeNewerVersion:
      return "it ends in an APE tag of a version above 2000, which this tool does not read";
    case TailFault::kApeOversize:
      return "it ends in an APE tag larger than this tool reads (items above 16 MiB)";
    case TailFault::kApeBeyondFile:
      return "an APE footer claims more bytes than the file has in front of it";
    case TailFault::kApeHeaderMissing:
      return "an APE footer claims a header that is not there";
    case TailFault::kApeItemsDamaged:
      return "the items of an APE tag do not fill the tag as its footer says";
    case TailFault::kLyrics3Damaged:
      return "a Lyrics3 block in front of its ID3v1 block cannot be read whole";
    case TailFault::kUnreadable:
      return "the end of the file could not be read";
    case TailFault::kNoMemory:
      return "out of memory";
  }
  return "";
}

FileTail FindFileTail(platform::ByteFile* file, int32_t size) {
  FileTail tail;
  int32_t end = size < 0 ? 0 : size;
  bool blockSeen = false;
  for (;;) {
    const Step step = StepBack(file, end);
    if (step.kind == Step::kAudio) break;
    if (step.kind == Step::kFault) {
      tail.fault = step.fault;
      tail.oversizeTagSize = step.oversizeTagSize;
      break;
    }
    if (step.kind == Step::kId3v1) {
      // Only the block that readers take, the file's last, keeps its lyrics.
      if (!blockSeen && step.lyricsBytes > 0) {
        tail.lyricsAt = end - step.bytes;
        tail.lyricsBytes = step.lyricsBytes;
      }
      blockSeen = true;
    }
    end -= step.bytes;
  }
  tail.audioEnd = end;
  return tail;
}

}  // namespace orvane::tags
