// TagLib's byte stream over our HandleFile, opened by the file's full name.
// TagLib's own file stream on Windows shares the file for reading only, so it
// cannot open a file that one of our editors holds open to write (orvane-tags
// keeps its locked file open while it changes the ID3v2 tag); HandleFile
// shares reading and writing on every system, as it must for that.
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/handle_file.h"

namespace orvane::id3v2 {

class HandleStream final : public TagLib::IOStream {
 public:
  // Opens the file that utf8Path names, read-write, else read-only;
  // isOpen() says whether either worked. Files of 2 GiB or more are not
  // opened: HandleFile counts in 32 bits.
  explicit HandleStream(const std::string& utf8Path);

  // True once a read, write, move or truncation has failed: TagLib's save
  // does not look, so the caller must.
  bool failed() const { return failed_; }

  TagLib::FileName name() const override;
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0,
              unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override;
  bool isOpen() const override;
  void seek(long offset, Position p = Beginning) override;
  long tell() const override;
  long length() override;
  void truncate(long length) override;

 private:
  // Moves the bytes from `from` to the end of the file so that they start
  // at `to`; a move towards the start ends the file after them.
  void MoveTail(int64_t from, int64_t to);
  bool SeekTo(int64_t position);
  void WriteAt(int64_t position, const char* data, int64_t count);

  std::filesystem::path native_;
  mutable platform::HandleFile file_{platform::NameCalls::kFull};
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace orvane::id3v2
