/*
 * Keeps each encoder stream in a map under a nonzero handle, with a closed flag. Close only marks
 * an entry, so Find still reaches it until ReleaseIfClosed erases it or the next Add sweeps out
 * every closed entry. lastClosed_ follows the latest Close and goes back to 0 whenever that entry
 * is dropped.
 */
#include "lame_enc/stream_table.h"

#include <utility>

namespace orvane::lame_enc {

StreamTable& StreamTable::Instance() {
  static StreamTable table;
  return table;
}

StreamHandle StreamTable::Add(std::unique_ptr<LameStream> stream) {
  std::erase_if(entries_, [](const auto& item) { return item.second.closed; });
  // The sweep above removed every closed entry, so none is left to report.
  lastClosed_ = 0;
  // Handles count up and wrap past 0; one still in use is skipped.
  while (next_ == 0 || entries_.contains(next_)) ++next_;
  const StreamHandle handle = next_++;
  entries_.emplace(handle, Entry{std::move(stream), false});
  return handle;
}

LameStream* StreamTable::FindOpen(StreamHandle handle) {
  const auto it = entries_.find(handle);
  return it == entries_.end() || it->second.closed ? nullptr : it->second.stream.get();
}

LameStream* StreamTable::Find(StreamHandle handle) {
  const auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : it->second.stream.get();
}

bool StreamTable::Close(StreamHandle handle) {
  const auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.closed) return false;
  it->second.closed = true;
  lastClosed_ = handle;
  return true;
}

void StreamTable::ReleaseIfClosed(StreamHandle handle) {
  const auto it = entries_.find(handle);
  if (it == entries_.end() || !it->second.closed) return;
  entries_.erase(it);
  if (lastClosed_ == handle) lastClosed_ = 0;
}

}  // namespace orvane::lame_enc
