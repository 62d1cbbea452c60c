#include "id3v2/handle_stream.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/file_replace.h"
#include "platform/utf8_name.h"
#include "platform/utf8_path.h"

namespace orvane::id3v2 {
namespace {

// The bytes copied at a time when the file is written anew.
constexpr int64_t kCopyChunk = 1 << 20;

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Copies the bytes of from between first and last to the end of to; false
// when a read or write failed or came short.
bool CopyRange(platform::HandleFile& from, int64_t first, int64_t last, platform::HandleFile& to) {
  std::vector<char> chunk(static_cast<size_t>(std::min(kCopyChunk, std::max<int64_t>(last - first, 1))));
  for (int64_t at = first; at < last;) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), last - at));
    int32_t got = 0;
    int32_t put = 0;
    from.Seek(static_cast<int32_t>(at), platform::kSeekBegin);
    if (from.Tell() != at || from.Read(chunk.data(), count, &got) != 0 || got != count ||
        to.Write(chunk.data(), count, &put) != 0 || put != count) {
      return false;
    }
    at += count;
  }
  return true;
}

}  // namespace

HandleStream::HandleStream(const std::string& utf8Path)
    : owned_(std::make_unique<platform::HandleFile>(platform::NameCalls::kFull)),
      file_(owned_.get()),
      native_(platform::FromUtf8(utf8Path)) {
  const std::u16string wide = platform::Utf8NameToWide(utf8Path);
  open_ = file_->Open(wide.c_str()) == 0 && file_->Size() >= 0;
  if (!open_) file_->Close();
}

HandleStream::HandleStream(platform::HandleFile* file) : file_(file) {
  char16_t name[platform::kMaxNameUnits];
  name[0] = 0;
  file_->Name(name);
  native_ = platform::FromUtf8(platform::WideNameToUtf8(name));
  open_ = name[0] != 0 && file_->Size() >= 0;
}

TagLib::FileName HandleStream::name() const { return native_.c_str(); }

TagLib::ByteVector HandleStream::readBlock(unsigned long length) {
  if (!open_ || length == 0) return {};
  const auto wanted = static_cast<int32_t>(std::min<unsigned long>(length, INT32_MAX));
  TagLib::ByteVector data(static_cast<unsigned int>(wanted), '\0');
  int32_t got = 0;
  if (file_->Read(data.data(), wanted, &got) != 0) failed_ = true;
  data.resize(static_cast<unsigned int>(got));
  return data;
}

void HandleStream::writeBlock(const TagLib::ByteVector& data) {
  if (!open_ || readOnly()) {
    failed_ = true;
    return;
  }
  int32_t written = 0;
  if (!FitsInt32(data.size()) ||
      file_->Write(data.data(), static_cast<int32_t>(data.size()), &written) != 0) {
    failed_ = true;
  }
}

void HandleStream::insert(const TagLib::ByteVector& data, unsigned long start,
                          unsigned long replace) {
  const auto begin = static_cast<int64_t>(start);
  const auto size = static_cast<int64_t>(data.size());
  if (size != static_cast<int64_t>(replace)) {
    Rewrite(begin, data.data(), size, begin + static_cast<int64_t>(replace));
    return;
  }
  // The same size: written over the old bytes. A kill can still stop a
  // write part-way, so an editor's handle keeps their old bytes in its
  // journal first (HandleFile::StartJournal).
  WriteAt(begin, data.data(), size);
}

void HandleStream::removeBlock(unsigned long start, unsigned long length) {
  const auto begin = static_cast<int64_t>(start);
  Rewrite(begin, nullptr, 0, begin + static_cast<int64_t>(length));
}

bool HandleStream::readOnly() const { return file_->readOnly() != 0; }

bool HandleStream::isOpen() const { return open_; }

void HandleStream::seek(long offset, Position p) {
  const int32_t origin = p == Beginning ? platform::kSeekBegin
                         : p == Current ? platform::kSeekCurrent
                                        : platform::kSeekEnd;
  if (!FitsInt32(offset)) {
    failed_ = true;
    return;
  }
  file_->Seek(static_cast<int32_t>(offset), origin);
}

long HandleStream::tell() const { return file_->Tell(); }

long HandleStream::length() { return file_->Size(); }

void HandleStream::truncate(long length) {
  if (!SeekTo(length) || file_->Truncate() != 0) failed_ = true;
}

void HandleStream::Rewrite(int64_t keepTo, const char* data, int64_t count, int64_t resumeAt) {
  const int64_t size = open_ ? file_->Size() : -1;
  if (failed_ || readOnly() || size < 0 || keepTo < 0 || keepTo > resumeAt || resumeAt > size ||
      count < 0 || !FitsInt32(keepTo + count + (size - resumeAt))) {
    failed_ = true;
    return;
  }
  char16_t name[platform::kMaxNameUnits];
  file_->Name(name);
  const std::u16string besideName = std::u16string(name) + kRewriteSuffix;
  platform::HandleFile beside(platform::NameCalls::kFull);
  if (besideName.size() >= static_cast<size_t>(platform::kMaxNameUnits) ||
      beside.Create(besideName.c_str()) != 0) {
    failed_ = true;
    return;
  }
  // Locked before its name is the file's: another editor that opens the new
  // file waits for this edit's end.
  beside.Lock(platform::FileLockMode::kExclusive, 0);
  int32_t put = 0;
  const bool written = beside.CopyPermissionsFrom(*file_) == 0 && CopyRange(*file_, 0, keepTo, beside) &&
                       (count == 0 || (beside.Write(data, static_cast<int32_t>(count), &put) == 0 &&
                                       put == count)) &&
                       CopyRange(*file_, resumeAt, size, beside) && beside.Flush() == 0;
  // Another program's file renamed over the name meanwhile is not replaced
  // by this edit of the file it displaced.
  if (!written || !file_->StillNamed()) {
    beside.Delete();
    failed_ = true;
    return;
  }
  if (platform::ReplaceByRename(platform::WideNameToUtf8(besideName), platform::WideNameToUtf8(name))
          .empty()) {
    // The handle moves on to the new file; the old one, now nameless, closes
    // with beside.
    file_->Swap(beside);
    SeekTo(keepTo + count);
    return;
  }
  // A system that renames no file over an open one (Windows): the new bytes,
  // whole and flushed beside, go into the file in place from keepTo on.
  const int64_t newSize = keepTo + count + (size - resumeAt);
  const bool copied = SeekTo(keepTo) && CopyRange(beside, keepTo, newSize, *file_) &&
                      SeekTo(newSize) && file_->Truncate() == 0 && file_->Flush() == 0;
  beside.Delete();
  if (!copied) {
    failed_ = true;
    return;
  }
  SeekTo(keepTo + count);
}

bool HandleStream::SeekTo(int64_t position) {
  if (!FitsInt32(position)) return false;
  file_->Seek(static_cast<int32_t>(position), platform::kSeekBegin);
  return file_->Tell() == position;
}

void HandleStream::WriteAt(int64_t position, const char* data, int64_t count) {
  int32_t written = 0;
  if (!open_ || readOnly() || !SeekTo(position) || !FitsInt32(count) ||
      file_->Write(data, static_cast<int32_t>(count), &written) != 0) {
    failed_ = true;
  }
}

}  // namespace orvane::id3v2
