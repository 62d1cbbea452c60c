// HandleFile's portable part: the name it keeps, the 32-bit rule for its
// positions and sizes, and the order of the steps. The system calls come
// from file_calls.h.
#include "platform/handle_file.h"

#include <cstdint>

#include "platform/file_calls.h"
#include "platform/file_name.h"
#include "platform/file_name_code_page.h"
#include "platform/file_position.h"

namespace orvane::platform {

HandleFile::~HandleFile() { HandleFile::Close(); }

int32_t HandleFile::Open(const char16_t* name) {
  Close();
  const int32_t length = file_name::FittingLength(name);
  if (length < 0) return -1;
  int32_t readOnly = 0;
  const intptr_t handle = file_calls::OpenExisting(WideToAnsiName(name), &readOnly);
  if (handle == file_calls::kNoHandle) return -1;
  handle_ = handle;
  position_ = 0;
  size_ = -1;
  readOnly_ = readOnly;
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Close() {
  if (handle_ != file_calls::kNoHandle) {
    file_calls::Release(handle_);
    handle_ = file_calls::kNoHandle;
  }
  position_ = 0;
  size_ = -1;
  return 0;
}

int64_t HandleFile::KnownSize() {
  if (size_ < 0 && handle_ != file_calls::kNoHandle) size_ = file_calls::Size(handle_);
  return size_;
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
  const intptr_t handle = file_calls::CreateEmpty(WideToAnsiName(name));
  if (handle == file_calls::kNoHandle) return -1;
  handle_ = handle;
  position_ = 0;
  size_ = 0;
  readOnly_ = 0;
  file_name::Store(name_, name, length);
  return 0;
}

int32_t HandleFile::Delete() {
  Close();
  if (name_[0] == 0) return -1;
  return file_calls::Remove(WideToAnsiName(name_)) ? 0 : -1;
}

int32_t HandleFile::Tell() {
  if (handle_ == file_calls::kNoHandle) return -1;
  return file_position::Tell(position_, KnownSize());
}

int32_t HandleFile::Size() { return file_position::Size(KnownSize()); }

int32_t HandleFile::Name(char16_t* buffer) {
  if (buffer != nullptr) file_name::Store(buffer, name_, file_name::FittingLength(name_));
  return 0;
}

}  // namespace orvane::platform
