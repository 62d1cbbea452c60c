// HandleFile: a ByteFile over an operating-system file handle (a Win32 HANDLE
// or a POSIX descriptor). Writes are unbuffered. It keeps the position and,
// once measured, the size itself, as only it moves or changes the file while
// it is open: a seek, a Tell or a Size asks the system nothing. Small reads
// in the file's last kTailBytes are served from one read of that tail, until
// the next write or truncation: the tags that a scan and a commit look at sit
// there, and Close's tagging then makes one read instead of seven (six system
// calls in all, against 45 when every step asked the system). The portable
// part is in handle_file.cpp; the system calls in win32/file.cpp or
// posix/file.cpp, which CMake picks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_file.h"
#include "platform/file_lock.h"
#include "platform/journal/undo_journal.h"

namespace orvane::platform {

// How a HandleFile's names reach the system: through the ANSI code page, as
// the plug-in's callers expect of its file calls; or whole (the UTF-16 calls
// on Windows), so that the programs open any name the system holds.
enum class NameCalls { kCodePage, kFull };

class HandleFile final : public ByteFile {
 public:
  // Defined out of line so that a value-initialised HandleFile (as
  // std::optional::emplace() makes one) does not zero the tail buffer first.
  // cppcheck-suppress uninitMemberVar
  explicit HandleFile(NameCalls names = NameCalls::kCodePage);
  ~HandleFile() override;
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  int32_t Open(const char16_t* name) override;
  int32_t Close() override;
  int32_t Read(void* buffer, int32_t count, int32_t* bytesRead) override;
  int32_t Write(const void* buffer, int32_t count, int32_t* bytesWritten) override;
  int32_t Seek(int32_t distance, int32_t origin) override;
  int32_t Create(const char16_t* name) override;
  int32_t Delete() override;
  int32_t Truncate() override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Name(char16_t* buffer) override;

  // Creates name, which must not exist yet (a file, folder or link there is
  // neither opened nor replaced), readable by the user alone where the
  // system has file modes: a temporary file that no other program opens
  // before it is renamed into place. 0, or -1 (names as Open).
  int32_t CreateNew(const char16_t* name);
  // Makes what was written reach the disk, so that a rename that follows
  // never gives the name a file whose bytes are still to come. 0, or -1
  // (also when no file is open).
  int32_t Flush();

  // 1 when the last successful Open had to fall back to read-only access.
  int32_t readOnly() const { return readOnly_; }

  // Takes the advisory lock of mode on the open file (file_lock.h), waiting
  // up to waitMs for another holder (a negative wait: as long as it takes).
  // Held until Close, so it covers everything done through this object
  // meanwhile; a second Lock while one is held fails. Once locked, the size
  // and end kept since the open are measured again: another holder may have
  // changed the file in between. kLocked, kBusy when another still held it
  // at the end of the wait, kFailed when no file is open or the system
  // cannot lock it.
  FileLockResult Lock(FileLockMode mode, int32_t waitMs);

  // Gives this file the permissions of other (POSIX mode bits, and owner
  // where allowed), as a file written anew in another's place must keep
  // them. 0, or -1 when either is not open or the system refused.
  int32_t CopyPermissionsFrom(const HandleFile& other);

  // True while the name the file was opened or created by still leads to
  // this open file: false once another file was renamed over it, or it was
  // moved or deleted, and when the system cannot say.
  bool StillNamed();

  // Exchanges the open files with other: each handle, its lock, position
  // and what is kept of its size and end; the names stay. The one way a
  // handle that others hold (an editor's locked file) moves on to the file
  // that was renamed over its name. A journal that either keeps is removed,
  // as the file it could undo was replaced whole, and starts anew with the
  // next change.
  void Swap(HandleFile& other) noexcept;

  // Keeps the undo journal of one edit beside the file (undo_journal.h)
  // from now until CommitJournal, Close or a Swap: before a Write or a
  // Truncate first changes bytes the file had, or its size, they are saved
  // there and flushed; a change whose bytes cannot be saved is not made (the
  // write or truncation fails, the file untouched). 0, or -1 when no file
  // is open.
  int32_t StartJournal();
  // Ends the journal: the file is flushed, then the journal removed, and
  // the edit's changes stand. 0 (also when none was kept), or -1 when the
  // flush or the removal failed: the journal then stays, and the next
  // ReplayJournal undoes the edit.
  int32_t CommitJournal();
  // Ends the journal by undoing the edit: every change made since
  // StartJournal is put back, so that a failed edit leaves the file as it
  // was. 0 (also when nothing had changed), or -1 when the old bytes could
  // not be put back: the journal then stays, and the next ReplayJournal
  // tries again.
  int32_t UndoJournal();
  // True when a journal file stands beside the open file.
  bool JournalBeside();
  // Undoes the edit whose journal stands beside the open file (one that was
  // killed part-way), as undo_journal.h says; the file must be open to
  // write and held under the exclusive lock. Moves nothing of the position.
  JournalReplay ReplayJournal();

  // The end of the file that small reads are served from.
  static constexpr int32_t kTailBytes = 8192;

 private:
  // The file's size, measured the first time it is needed after an open or a
  // failed truncation; -1 until then.
  int64_t KnownSize();
  // Serves a read of count bytes at position_ from the tail, loading it
  // first when the read lies in it; false when the read is not one for it.
  bool ReadFromTail(void* buffer, int32_t count, int32_t* got);
  void ForgetTail() { tailBytes_ = -1; }

  // Takes handle, just made empty under name (of length units), as the open file.
  int32_t TakeNew(intptr_t handle, const char16_t* name, int32_t length);

  // The system's side, one per platform; none moves position_.
  int32_t ReadAt(int64_t position, void* buffer, int32_t count, int32_t* got);
  int32_t WriteAt(int64_t position, const void* buffer, int32_t count, int32_t* written);
  // Ends the file at position; false when the system refused.
  bool EndAt(int64_t position);

  // The journal's side (handle_file_journal.cpp). Saves what a change of
  // the bytes from `from` to `to` would lose (to beyond the old size: its
  // size too); true when nothing is kept or all is saved and flushed.
  bool SaveBeforeChange(int64_t from, int64_t to);
  // The journal's name beside the file, "" when it would not fit.
  std::u16string JournalName() const;
  // After a Swap: the file the journal kept is no longer the name's.
  void RestartJournal() noexcept;
  struct Journal;
  std::unique_ptr<Journal> journal_;

  // A HANDLE on Windows, a descriptor on POSIX; -1 while closed.
  intptr_t handle_ = -1;
  int64_t position_ = 0;
  int64_t size_ = -1;
  // The file's last tailBytes_ bytes, from tailStart_ to its end; -1 when not
  // loaded (or forgotten by a write or truncation).
  int64_t tailStart_ = 0;
  int32_t tailBytes_ = -1;
  // Not zeroed: only bytes a read loaded are ever served, and zeroing it
  // would cost every opening of a file.
  uint8_t tail_[kTailBytes];
  // Zero-terminated; not zeroed beyond that, for the same reason as tail_.
  char16_t name_[kMaxNameUnits];
  int32_t readOnly_ = 0;
  bool locked_ = false;
  NameCalls names_;
};

}  // namespace orvane::platform
