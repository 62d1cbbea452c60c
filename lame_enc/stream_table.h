// The library's streams under their handles. A handle is an identifier from
// this table, never a pointer, so a stale or made-up one is recognised; it
// is as wide as the interface's handle, and every bit of it counts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "lame_enc/lame_stream.h"
#include "lame_enc/encoder_api.h"

namespace orvane::lame_enc {

class StreamTable {
 public:
  // The process-wide table. Callers hold lock() for the whole of an entry
  // point, so streams are used by one thread at a time.
  static StreamTable& Instance();
  std::mutex& lock() { return mutex_; }

  // Adds a new open stream and returns its handle (never 0). Streams that
  // were closed earlier and still wait for their header are dropped first:
  // a header is written before the next stream starts.
  StreamHandle Add(std::unique_ptr<LameStream> stream);
  // The open stream under handle, or null.
  LameStream* FindOpen(StreamHandle handle);
  // The stream under handle, open or closed, or null.
  LameStream* Find(StreamHandle handle);
  // Marks the open stream under handle closed: it takes no more samples but
  // stays for its header. False when there is no open stream under handle.
  bool Close(StreamHandle handle);
  // The handle of the most recently closed stream still held, or 0.
  StreamHandle LastClosed() const { return lastClosed_; }
  // Drops the stream under handle once it is closed (its header written).
  void ReleaseIfClosed(StreamHandle handle);

 private:
  struct Entry {
    std::unique_ptr<LameStream> stream;
    bool closed = false;
  };

  std::mutex mutex_;
  std::map<StreamHandle, Entry> entries_;
  StreamHandle next_ = 1;
  StreamHandle lastClosed_ = 0;
};

}  // namespace orvane::lame_enc
