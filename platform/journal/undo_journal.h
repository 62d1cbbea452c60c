// The undo journal of one edit of a file, and its bytes. Before an edit
// first changes bytes that the file had, those bytes go into
// NAME.orvane-journal beside it, which is flushed first: a header (the
// file's identity and its size before the edit) and records (a place and the
// bytes the file held there), each with its CRC-32. Once the edit's changes
// are flushed, the journal is removed. A kill in between leaves it, and the
// next editor or reader replays it (HandleFile::ReplayJournal): the records
// go back, the file is cut to its old size, and it is the old file again. A
// record is written whole and flushed before the change it covers, so that a
// torn one (cut short by the journal's end) covers no change and is left out,
// as is a whole journal whose header is torn; a record held whole whose CRC
// fails is damage, and such a journal is refused. The encoding is here, apart from any file, so
// that tests need no disk; HandleFile keeps the journal (handle_file_journal.cpp).
#pragma once

#include <cstdint>

namespace orvane::platform {

// The suffix of the journal's name beside the file.
inline constexpr char16_t kJournalSuffix[] = u".orvane-journal";

inline constexpr int32_t kJournalHeaderBytes = 36;
// A record: its place (8 bytes), its count (4), the bytes, their CRC-32 (4).
inline constexpr int32_t kJournalRecordHeadBytes = 12;
inline constexpr int32_t kJournalRecordTailBytes = 4;
// The most bytes one record holds: a long change goes into several, so that
// neither writing nor replaying one needs more memory than this.
inline constexpr int32_t kJournalRecordMaxBytes = 1 << 20;

struct JournalHeader {
  uint64_t volume = 0;  // the file's identity (HandleFile's FileIdentity)
  uint64_t index = 0;
  int64_t size = 0;  // the file's size before the edit
};

// Writes header into out (kJournalHeaderBytes).
void RenderJournalHeader(const JournalHeader& header, uint8_t* out);
// False, header untouched, when bytes (kJournalHeaderBytes) are no whole
// header: another magic, a CRC that fails, or a negative size.
bool ParseJournalHeader(const uint8_t* bytes, JournalHeader* header);

// Writes the record of count bytes (at most kJournalRecordMaxBytes) that the
// file held at at into out (head + count + tail bytes).
void RenderJournalRecord(int64_t at, const uint8_t* bytes, int32_t count, uint8_t* out);
// The place and count a record's head gives; false when they cannot be a
// record's (a negative place, a count beyond kJournalRecordMaxBytes).
bool ParseJournalRecordHead(const uint8_t* head, int64_t* at, int32_t* count);
// True when the record (head, count bytes, tail) is whole: its CRC matches.
bool JournalRecordWhole(const uint8_t* record, int32_t count);

// What HandleFile::ReplayJournal found and did.
enum class JournalReplay {
  kNone,       // no journal beside the file
  kReplayed,   // an edit was undone: the file is as it was before it
  kDiscarded,  // a journal with a torn header: the edit had not begun; removed
  kStale,      // a journal of another file (this one was renamed over it): removed
  kDamaged,    // a record whole in the journal fails its checksum: nothing is
               // put back, the journal stays
  kFailed,     // the old bytes could not be put back; the journal stays
};

}  // namespace orvane::platform
