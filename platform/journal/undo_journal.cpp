/*
 * Encodes and checks the journal's bytes as fixed little-endian layouts. The header is the magic,
 * volume at 8, index at 16, size at 24 and a CRC-32 of the first 32 bytes at 32. A record is its
 * place, count, bytes and a CRC-32 of all before it.
 */
#include "platform/journal/undo_journal.h"

#include <cstring>

#include "platform/journal/crc32.h"
#include "platform/little_endian.h"

namespace orvane::platform {
namespace {

constexpr uint8_t kMagic[8] = {'O', 'R', 'V', 'J', 'R', 'N', 'L', 1};
constexpr int32_t kHeaderCrcAt = kJournalHeaderBytes - 4;

}  // namespace

void RenderJournalHeader(const JournalHeader& header, uint8_t* out) {
  std::memcpy(out, kMagic, sizeof kMagic);
  WriteLE64(out + 8, header.volume);
  WriteLE64(out + 16, header.index);
  WriteLE64(out + 24, static_cast<uint64_t>(header.size));
  WriteLE32(out + kHeaderCrcAt, Crc32(out, kHeaderCrcAt));
}

bool ParseJournalHeader(const uint8_t* bytes, JournalHeader* header) {
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
  if (ReadLE32(bytes + kHeaderCrcAt) != Crc32(bytes, kHeaderCrcAt)) return false;
  const auto size = static_cast<int64_t>(ReadLE64(bytes + 24));
  // A stored size above INT64_MAX reads back negative and is refused, so a parsed size is never
  // below zero.
  if (size < 0) return false;
  header->volume = ReadLE64(bytes + 8);
  header->index = ReadLE64(bytes + 16);
  header->size = size;
  return true;
}

void RenderJournalRecord(int64_t at, const uint8_t* bytes, int32_t count, uint8_t* out) {
  WriteLE64(out, static_cast<uint64_t>(at));
  WriteLE32(out + 8, static_cast<uint32_t>(count));
  if (count > 0) std::memcpy(out + kJournalRecordHeadBytes, bytes, static_cast<size_t>(count));
  // For count 3 the CRC covers bytes 0 to 14 and sits at 15, making a 19-byte record.
  const int32_t covered = kJournalRecordHeadBytes + count;
  WriteLE32(out + covered, Crc32(out, static_cast<size_t>(covered)));
}

bool ParseJournalRecordHead(const uint8_t* head, int64_t* at, int32_t* count) {
  const auto place = static_cast<int64_t>(ReadLE64(head));
  const uint32_t bytes = ReadLE32(head + 8);
  // The count is compared as unsigned, so one with its top bit set is refused before the cast
  // could make it negative.
  if (place < 0 || bytes > static_cast<uint32_t>(kJournalRecordMaxBytes)) return false;
  *at = place;
  *count = static_cast<int32_t>(bytes);
  return true;
}

bool JournalRecordWhole(const uint8_t* record, int32_t count) {
  const int32_t covered = kJournalRecordHeadBytes + count;
  return ReadLE32(record + covered) == Crc32(record, static_cast<size_t>(covered));
}

}  // namespace orvane::platform
