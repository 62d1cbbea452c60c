// TagLib's byte stream over our HandleFile: one that an editor already holds
// open and locked, or one opened here by the file's full name. TagLib's own
// file stream on Windows shares the file for reading only, so it cannot
// open a file that one of our editors holds open to write; and an edit whose
// every part goes through the one locked handle cannot be split between two
// files when the name is replaced meanwhile.
//
// A change of size in front of the audio (a tag that grows past its
// padding, shrinks or goes) is never made by moving the audio in place,
// where a kill or a full disk would leave part of it twice: the whole file
// is written anew beside itself, flushed, and renamed over the name, so
// that the name leads to the old file or to the whole new one at every
// moment. The handle then moves on to the new file, its lock with it (and
// the journal of the edit, if it keeps one, starts anew on the new file).
// A tag of the same size is written in place, through the handle's journal
// when the editor keeps one.
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/handle_file.h"

namespace orvane::id3v2 {

class HandleStream final : public TagLib::IOStream {
 public:
  // Opens the file that utf8Path names, read-write, else read-only;
  // isOpen() says whether either worked. Files of 2 GiB or more are not
  // opened: HandleFile counts in 32 bits.
  explicit HandleStream(const std::string& utf8Path);
  // Works on file, open (by its full name) and usually locked by the
  // caller, which keeps it: after a rewrite it is the new file, locked.
  explicit HandleStream(platform::HandleFile* file);

  // True once a read, write, rewrite or truncation has failed: TagLib's save
  // does not look, so the caller must. After a failed rewrite the file is as
  // it was.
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

  // The suffix of the file written beside the edited one while it is
  // rewritten; a kill can leave it behind, and the next rewrite of that
  // file replaces it.
  static constexpr char16_t kRewriteSuffix[] = u".orvane-new";

 private:
  // Writes the file anew as its bytes before keepTo, then count bytes of
  // data, then its bytes from resumeAt to its end, and puts that in its
  // place; on any failure the file stays as it was and failed_ is set.
  void Rewrite(int64_t keepTo, const char* data, int64_t count, int64_t resumeAt);
  bool SeekTo(int64_t position);
  void WriteAt(int64_t position, const char* data, int64_t count);

  std::unique_ptr<platform::HandleFile> owned_;
  platform::HandleFile* file_ = nullptr;
  std::filesystem::path native_;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace orvane::id3v2
