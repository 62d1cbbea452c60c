#include "id3v2/handle_stream.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/utf8_name.h"
#include "platform/utf8_path.h"

namespace orvane::id3v2 {
namespace {

// The bytes moved at a time when a tag grows or shrinks in front of the audio.
constexpr int64_t kMoveChunk = 1 << 20;

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

HandleStream::HandleStream(const std::string& utf8Path) : native_(platform::FromUtf8(utf8Path)) {
  const std::u16string wide = platform::Utf8NameToWide(utf8Path);
  open_ = file_.Open(wide.c_str()) == 0 && file_.Size() >= 0;
  if (!open_) file_.Close();
}

TagLib::FileName HandleStream::name() const { return native_.c_str(); }

TagLib::ByteVector HandleStream::readBlock(unsigned long length) {
  if (!open_ || length == 0) return {};
  const auto wanted = static_cast<int32_t>(std::min<unsigned long>(length, INT32_MAX));
  TagLib::ByteVector data(static_cast<unsigned int>(wanted), '\0');
  int32_t got = 0;
  if (file_.Read(data.data(), wanted, &got) != 0) failed_ = true;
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
      file_.Write(data.data(), static_cast<int32_t>(data.size()), &written) != 0) {
    failed_ = true;
  }
}

void HandleStream::insert(const TagLib::ByteVector& data, unsigned long start,
                          unsigned long replace) {
  const auto begin = static_cast<int64_t>(start);
  const auto size = static_cast<int64_t>(data.size());
  if (size != static_cast<int64_t>(replace)) {
    MoveTail(begin + static_cast<int64_t>(replace), begin + size);
  }
  // After a failed move the tag's place may still hold audio: nothing more
  // is written, and the edit fails.
  if (failed_) return;
  WriteAt(begin, data.data(), size);
}

void HandleStream::removeBlock(unsigned long start, unsigned long length) {
  const auto begin = static_cast<int64_t>(start);
  MoveTail(begin + static_cast<int64_t>(length), begin);
}

bool HandleStream::readOnly() const { return file_.readOnly() != 0; }

bool HandleStream::isOpen() const { return open_; }

void HandleStream::seek(long offset, Position p) {
  const int32_t origin = p == Beginning ? platform::kSeekBegin
                         : p == Current ? platform::kSeekCurrent
                                        : platform::kSeekEnd;
  if (!FitsInt32(offset)) {
    failed_ = true;
    return;
  }
  file_.Seek(static_cast<int32_t>(offset), origin);
}

long HandleStream::tell() const { return file_.Tell(); }

long HandleStream::length() { return file_.Size(); }

void HandleStream::truncate(long length) {
  if (!SeekTo(length) || file_.Truncate() != 0) failed_ = true;
}

void HandleStream::MoveTail(int64_t from, int64_t to) {
  const int64_t size = file_.Size();
  if (!open_ || readOnly() || size < 0 || from > size || to < 0 || !FitsInt32(size + to - from)) {
    failed_ = true;
    return;
  }
  std::vector<char> chunk(static_cast<size_t>(std::min(kMoveChunk, std::max<int64_t>(size - from, 1))));
  const int64_t shift = to - from;
  // Forward from the end, backward from the start, so that no byte is
  // overwritten before it has been moved.
  int64_t done = 0;
  while (done < size - from && !failed_) {
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(chunk.size()), size - from - done);
    const int64_t at = shift > 0 ? size - done - count : from + done;
    int32_t got = 0;
    if (!SeekTo(at) || file_.Read(chunk.data(), static_cast<int32_t>(count), &got) != 0 ||
        got != count) {
      failed_ = true;
      break;
    }
    WriteAt(at + shift, chunk.data(), count);
    done += count;
  }
  if (shift < 0 && !failed_) truncate(static_cast<long>(size + shift));
}

bool HandleStream::SeekTo(int64_t position) {
  if (!FitsInt32(position)) return false;
  file_.Seek(static_cast<int32_t>(position), platform::kSeekBegin);
  return file_.Tell() == position;
}

void HandleStream::WriteAt(int64_t position, const char* data, int64_t count) {
  int32_t written = 0;
  if (!open_ || readOnly() || !SeekTo(position) || !FitsInt32(count) ||
      file_.Write(data, static_cast<int32_t>(count), &written) != 0) {
    failed_ = true;
  }
}

}  // namespace orvane::id3v2
