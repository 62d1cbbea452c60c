// HandleFile's undo journal (undo_journal.h): the old bytes saved before a
// change, the commit, and the replay of a journal that a kill left.
#include "platform/journal/handle_file_journal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/file_name.h"
#include "platform/file_name_code_page.h"
#include "platform/handle_file.h"
#include "platform/journal/undo_journal.h"

namespace orvane::platform {

std::u16string HandleFile::JournalName() const {
  const int32_t length = file_name::FittingLength(name_);
  if (length <= 0) return {};
  std::u16string name(name_, static_cast<size_t>(length));
  name += kJournalSuffix;
  if (name.size() >= static_cast<size_t>(kMaxNameUnits)) return {};
  return name;
}

int32_t HandleFile::StartJournal() {
  if (handle_ == file_calls::kNoHandle) return -1;
  if (!journal_) journal_.reset(new (std::nothrow) Journal(names_));
  return journal_ ? 0 : -1;
}

bool HandleFile::SaveBeforeChange(int64_t from, int64_t to) {
  if (!journal_) return true;
  Journal& journal = *journal_;
  if (journal.broken) return false;
  const bool first = !journal.written;
  const std::u16string name = JournalName();
  if (first) {
    file_calls::FileIdentity identity;
    const int64_t size = KnownSize();
    // Made anew, never opened: a link planted at the name is not followed.
    if (size < 0 || name.empty() || !file_calls::IdentityOf(handle_, &identity) ||
        journal.file.CreateNew(name.c_str()) != 0) {
      return false;
    }
    journal.oldSize = size;
    uint8_t header[kJournalHeaderBytes];
    RenderJournalHeader({identity.volume, identity.index, size}, header);
    int32_t put = 0;
    if (journal.file.Write(header, kJournalHeaderBytes, &put) != 0) {
      journal.file.Delete();
      return false;
    }
  }
  // The places in [from, to) that the file had and the journal lacks.
  const int64_t end = std::min(to, journal.oldSize);
  std::vector<std::pair<int64_t, int64_t>> gaps;
  int64_t at = from;
  for (const auto& [savedFrom, savedTo] : journal.saved) {
    if (at >= end) break;
    if (savedTo <= at) continue;
    if (savedFrom > at) gaps.emplace_back(at, std::min(savedFrom, end));
    at = std::max(at, savedTo);
  }
  if (at < end) gaps.emplace_back(at, end);
  if (!first && gaps.empty()) return true;

  bool saved = true;
  std::vector<uint8_t> old;
  std::vector<uint8_t> record;
  for (const auto& [gapFrom, gapTo] : gaps) {
    for (int64_t place = gapFrom; saved && place < gapTo;) {
      const auto count =
          static_cast<int32_t>(std::min<int64_t>(gapTo - place, kJournalRecordMaxBytes));
      old.resize(static_cast<size_t>(count));
      record.resize(static_cast<size_t>(kJournalRecordHeadBytes + count + kJournalRecordTailBytes));
      int32_t got = 0;
      int32_t put = 0;
      saved = ReadAt(place, old.data(), count, &got) == 0 && got == count;
      if (saved) RenderJournalRecord(place, old.data(), count, record.data());
      saved = saved &&
              journal.file.Write(record.data(), static_cast<int32_t>(record.size()), &put) == 0;
      place += count;
    }
  }
  // The journal's name must be on the disk as well as its bytes, or a crash
  // could keep the changes and lose the journal.
  saved = saved && journal.file.Flush() == 0 &&
          (!first || (names_ == NameCalls::kFull ? file_calls::FlushFolderOfFull(name.c_str())
                                                 : file_calls::FlushFolderOf(WideToAnsiName(name.c_str()))));
  if (!saved) {
    // Nothing of the file has changed since a first save began: its journal
    // goes. After one, a record may be torn, and a record behind it would
    // never be replayed: no more changes of this edit are made.
    if (first) {
      journal.file.Delete();
    } else {
      journal.broken = true;
    }
    return false;
  }
  journal.written = true;
  for (const auto& gap : gaps) journal.saved.push_back(gap);
  std::sort(journal.saved.begin(), journal.saved.end());
  std::vector<std::pair<int64_t, int64_t>> merged;
  for (const auto& range : journal.saved) {
    if (!merged.empty() && range.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  journal.saved = std::move(merged);
  return true;
}

int32_t HandleFile::CommitJournal() {
  if (!journal_) return 0;
  const std::unique_ptr<Journal> journal = std::move(journal_);
  if (!journal->written) return 0;
  // The changes reach the disk before the journal that undoes them goes.
  if (Flush() != 0) return -1;
  return journal->file.Delete() == 0 ? 0 : -1;
}

int32_t HandleFile::UndoJournal() {
  if (!journal_) return 0;
  const std::unique_ptr<Journal> journal = std::move(journal_);
  if (!journal->written) return 0;
  // Every record is on the disk already (each save is flushed before its
  // change), so the journal is replayed as a kill would have left it.
  journal->file.Close();
  return ReplayJournal() == JournalReplay::kReplayed ? 0 : -1;
}

void HandleFile::RestartJournal() noexcept {
  if (!journal_) return;
  // The file the journal kept was replaced whole (renamed over, flushed):
  // its old bytes undo nothing of the file now open.
  if (journal_->written) journal_->file.Delete();
  journal_->written = false;
  journal_->broken = false;
  journal_->oldSize = -1;
  journal_->saved.clear();
}

bool HandleFile::JournalBeside() {
  const std::u16string name = JournalName();
  if (name.empty()) return false;
  file_calls::FileIdentity identity;
  return names_ == NameCalls::kFull ? file_calls::IdentityOfNameFull(name.c_str(), &identity)
                                    : file_calls::IdentityOfName(WideToAnsiName(name.c_str()), &identity);
}

JournalReplay HandleFile::ReplayJournal() {
  if (handle_ == file_calls::kNoHandle || readOnly_ != 0) return JournalReplay::kFailed;
  const std::u16string name = JournalName();
  if (name.empty()) return JournalReplay::kNone;
  HandleFile journal(names_);
  if (journal.Open(name.c_str()) != 0) {
    return JournalBeside() ? JournalReplay::kFailed : JournalReplay::kNone;
  }
  uint8_t head[kJournalHeaderBytes];
  int32_t got = 0;
  JournalHeader header;
  if (journal.Read(head, kJournalHeaderBytes, &got) != 0) return JournalReplay::kFailed;
  // A torn header: the journal was being written, the file not yet touched.
  if (got != kJournalHeaderBytes || !ParseJournalHeader(head, &header)) {
    return journal.Delete() == 0 ? JournalReplay::kDiscarded : JournalReplay::kFailed;
  }
  file_calls::FileIdentity identity;
  if (!file_calls::IdentityOf(handle_, &identity)) return JournalReplay::kFailed;
  if (identity.volume != header.volume || identity.index != header.index) {
    return journal.Delete() == 0 ? JournalReplay::kStale : JournalReplay::kFailed;
  }
  // Every record is checked before any goes back: one whose checksum fails
  // though the journal holds it whole is damage, not a kill, and then no
  // old byte is trusted. A record that the journal's end cuts short was
  // being written when the edit stopped; the change it was to cover was
  // never made, and the replay ends in front of it.
  std::vector<uint8_t> record;
  int32_t whole = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    journal.Seek(kJournalHeaderBytes, kSeekBegin);
    if (pass == 1) ForgetTail();
    for (int32_t taken = 0; pass == 0 || taken < whole; ++taken) {
      uint8_t recordHead[kJournalRecordHeadBytes];
      if (journal.Read(recordHead, kJournalRecordHeadBytes, &got) != 0) return JournalReplay::kFailed;
      if (got != kJournalRecordHeadBytes) break;
      int64_t at = 0;
      int32_t count = 0;
      if (!ParseJournalRecordHead(recordHead, &at, &count) || at > header.size - count) {
        return JournalReplay::kDamaged;
      }
      record.resize(static_cast<size_t>(kJournalRecordHeadBytes + count + kJournalRecordTailBytes));
      std::memcpy(record.data(), recordHead, kJournalRecordHeadBytes);
      const int32_t rest = count + kJournalRecordTailBytes;
      if (journal.Read(record.data() + kJournalRecordHeadBytes, rest, &got) != 0) {
        return JournalReplay::kFailed;
      }
      if (got != rest) break;
      if (!JournalRecordWhole(record.data(), count)) return JournalReplay::kDamaged;
      if (pass == 0) {
        ++whole;
        continue;
      }
      int32_t put = 0;
      if (count > 0 && WriteAt(at, record.data() + kJournalRecordHeadBytes, count, &put) != 0) {
        size_ = -1;
        return JournalReplay::kFailed;
      }
    }
  }
  if (!EndAt(header.size)) {
    size_ = -1;
    return JournalReplay::kFailed;
  }
  size_ = header.size;
  if (Flush() != 0) return JournalReplay::kFailed;
  // A journal that stays is replayed again, to the same bytes.
  journal.Delete();
  return JournalReplay::kReplayed;
}

}  // namespace orvane::platform
