// HandleFile's portable part: the name it keeps, the 32-bit rule for its
// positions and sizes, and the order of the steps. The system calls come
// from file_calls.h.
#include "platform/handle_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/file_calls.h"
#include "platform/file_name.h"
#include "platform/file_name_code_page.h"
#include "platform/file_position.h"
#include "platform/journal/handle_file_journal.h"

namespace orvane::platform {

HandleFile::~HandleFile() { HandleFile::Close(); }

// names_ picks the ANSI or the full-name system calls for every later Open, Create, CreateNew,
// Delete and StillNamed; an empty name_ means no name is stored.
HandleFile::HandleFile(NameCalls names) : names_(names) { name_[0] = 0; }


int32_t HandleFile::Open(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  int32_t readOnly = 0;
  int64_t size = -1;
  const intptr_t handle =
      names_ == NameCalls::kFull
          ? file_calls::OpenExistingFull(name, &readOnly, &size)
          : file_calls::OpenExisting(WideToAnsiName(name), &readOnly, &size);
  if (handle == file_calls::kNoHandle) return -1;
  handle_ = handle;
  position_ = 0;
  // -1 when opening did not measure the size; KnownSize measures it on first need.
  size_ = size;
  ForgetTail();
  readOnly_ = readOnly;
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Close() {
  // An edit that ends without its commit (a failure, an early return) is
  // undone: a failed edit leaves the file byte for byte as it was.
  UndoJournal();
  if (handle_ != file_calls::kNoHandle) {
    // The lock is given up before the handle goes back to the system. locked_ is cleared so that
    // the next file's Lock is not refused.
    if (locked_) file_calls::Unlock(handle_);
    locked_ = false;
    file_calls::Release(handle_);
    handle_ = file_calls::kNoHandle;
  }
  position_ = 0;
  size_ = -1;
  ForgetTail();
  return 0;
}

int64_t HandleFile::KnownSize() {
  // A failed measurement stays -1 and is tried again on the next call.
  if (size_ < 0 && handle_ != file_calls::kNoHandle) size_ = file_calls::Size(handle_);
  return size_;
}

bool HandleFile::ReadFromTail(void* buffer, int32_t count, int32_t* got) {
  // Serves reads from a copy of the file's last kTailBytes bytes, loaded once the position falls
  // inside them; false sends the caller to ReadAt. A file shorter than kTailBytes has start 0 and
  // is held whole.
  if (count <= 0 || count > kTailBytes) return false;
  if (tailBytes_ < 0) {
    const int64_t size = KnownSize();
    if (size < 0) return false;
    const int64_t start = std::max<int64_t>(0, size - kTailBytes);
    if (position_ < start) return false;
    const auto wanted = static_cast<int32_t>(size - start);
    int32_t loaded = 0;
    // A short load keeps nothing, so the next read tries again.
    if (ReadAt(start, tail_, wanted, &loaded) != 0 || loaded != wanted) return false;
    tailStart_ = start;
    tailBytes_ = loaded;
  }
  // Checked again because the tail may have been loaded while the position was further on.
  if (position_ < tailStart_) return false;
  // The tail reaches the end of the file: a read beyond it gets what is left.
  const int64_t left = std::max<int64_t>(0, tailStart_ + tailBytes_ - position_);
  *got = static_cast<int32_t>(std::min<int64_t>(count, left));
  // With a tail from 900 to 1000, position 980 and count 50 copy 20 bytes; at position 1000, got
  // is 0, which reads as the end of the file.
  if (*got > 0) std::memcpy(buffer, tail_ + (position_ - tailStart_), static_cast<size_t>(*got));
  return true;
}

int32_t HandleFile::Read(void* buffer, int32_t count, int32_t* bytesRead) {
  int32_t got = 0;
  int32_t result = 0;
  if (handle_ == file_calls::kNoHandle || !ReadFromTail(buffer, count, &got)) {
    result = ReadAt(position_, buffer, count, &got);
  }
  // The position moves by got, whatever result ReadAt gave.
  position_ += got;
  if (bytesRead != nullptr) *bytesRead = got;
  return result;
}

int32_t HandleFile::Write(const void* buffer, int32_t count, int32_t* bytesWritten) {
  ForgetTail();
  if (bytesWritten != nullptr) *bytesWritten = 0;
  // The bytes about to be overwritten are saved first, so that Close can put them back; when they
  // cannot be saved, nothing is written.
  if (count > 0 && !SaveBeforeChange(position_, position_ + count)) return kWriteShort;
  int32_t written = 0;
  const int32_t result = WriteAt(position_, buffer, count, &written);
  position_ += written;
  // An unknown size stays unknown; a known one grows when the write went past the end.
  if (size_ >= 0 && position_ > size_) size_ = position_;
  if (bytesWritten != nullptr) *bytesWritten = written;
  return result;
}

int32_t HandleFile::Truncate() {
  ForgetTail();
  // INT64_MAX saves everything from the position to the end before the cut.
  if (!SaveBeforeChange(position_, INT64_MAX) || !EndAt(position_)) {
    size_ = -1;  // measured again when asked
    return -1;
  }
  size_ = position_;
  return 0;
}

int32_t HandleFile::Seek(int32_t distance, int32_t origin) {
  if (handle_ == file_calls::kNoHandle) return 0;
  const int64_t target = file_position::SeekTarget(
      distance, origin, [this] { return position_; }, [this] { return KnownSize(); });
  if (target >= 0) position_ = target;
  return 0;
}

int32_t HandleFile::Create(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  const intptr_t handle = names_ == NameCalls::kFull
                             ? file_calls::CreateEmptyFull(name)
                             : file_calls::CreateEmpty(WideToAnsiName(name));
  return TakeNew(handle, name, length);
}

int32_t HandleFile::CreateNew(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  const intptr_t handle = names_ == NameCalls::kFull
                             ? file_calls::CreateNewFull(name)
                             : file_calls::CreateNew(WideToAnsiName(name));
  return TakeNew(handle, name, length);
}

int32_t HandleFile::TakeNew(intptr_t handle, const char16_t* name, int32_t length) {
  if (handle == file_calls::kNoHandle) return -1;
  handle_ = handle;
  position_ = 0;
  // A new or emptied file has size 0 without measuring, and is writable.
  size_ = 0;
  ForgetTail();
  readOnly_ = 0;
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Flush() {
  if (handle_ == file_calls::kNoHandle) return -1;
  return file_calls::Flush(handle_) ? 0 : -1;
}

int32_t HandleFile::Delete() {
  Close();
  // name_ outlives Close, so this removes the last file opened or created.
  if (name_[0] == 0) return -1;
  const bool removed = names_ == NameCalls::kFull ? file_calls::RemoveFull(name_)
                                                  : file_calls::Remove(WideToAnsiName(name_));
  return removed ? 0 : -1;
}

int32_t HandleFile::Tell() {
  if (handle_ == file_calls::kNoHandle) return -1;
  return file_position::Tell(position_, KnownSize());
}

int32_t HandleFile::Size() { return file_position::Size(KnownSize()); }

int32_t HandleFile::Name(char16_t* buffer) {
  // A stored name always fits, so its length is never -1 here; an empty one copies only the
  // terminator.
  if (buffer != nullptr) file_name::Store(buffer, name_, file_name::FittingLength(name_));
  return 0;
}

int32_t HandleFile::CopyPermissionsFrom(const HandleFile& other) {
  if (handle_ == file_calls::kNoHandle || other.handle_ == file_calls::kNoHandle) return -1;
  return file_calls::CopyPermissions(other.handle_, handle_) ? 0 : -1;
}

bool HandleFile::StillNamed() {
  file_calls::FileIdentity open;
  file_calls::FileIdentity named;
  // True only when the name now leads to the very file open here, by volume and index; a name that
  // was renamed away, replaced or deleted gives false.
  if (handle_ == file_calls::kNoHandle || name_[0] == 0 || !file_calls::IdentityOf(handle_, &open)) {
    return false;
  }
  const bool found = names_ == NameCalls::kFull
                         ? file_calls::IdentityOfNameFull(name_, &named)
                         : file_calls::IdentityOfName(WideToAnsiName(name_), &named);
  return found && open == named;
}

void HandleFile::Swap(HandleFile& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(position_, other.position_);
  std::swap(size_, other.size_);
  std::swap(tailStart_, other.tailStart_);
  std::swap(tailBytes_, other.tailBytes_);
  std::swap(tail_, other.tail_);
  std::swap(readOnly_, other.readOnly_);
  std::swap(locked_, other.locked_);
  // Each journal is restarted, because each object now holds the other's file.
  RestartJournal();
  other.RestartJournal();
}

}  // namespace orvane::platform
