// Opening a file for orvane-tags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle_file.h"

namespace orvane::tags_tool {

// Opens the file that the UTF-8 path names (file made with NameCalls::kFull,
// so that any name the system holds opens), read-write when writing is
// wanted, and takes its advisory lock for as long as file stays open:
// exclusive for writing, so that another program's edit of the same file
// waits for this one's scan and commit, else shared. Waits up to waitMs for
// another holder. A file that the name no longer leads to once locked
// (renamed over meanwhile) is let go and the name's file opened again.
// A journal that an edit killed part-way left beside the file is replayed
// first (platform/undo_journal.h); for writing, the edit's own journal then
// starts, and FinishEdit (or closing file) ends it.
// Empty on success, else the reason, naming the file.
std::string OpenTagFile(platform::HandleFile* file, const std::string& path, bool forWriting,
                        int32_t waitMs = platform::kEditorLockWaitMs);

// At the end of an edit through file: "" when the name still leads to the
// file edited, else the reason (another program renamed a file over it, so
// the edit went to a file no name shows). The caller then fails the edit.
std::string ReplacedDuringEdit(platform::HandleFile& file, const std::string& path);

// Ends an edit through file: its changes are flushed and its journal
// removed, then ReplacedDuringEdit. "" when done, else the reason.
std::string FinishEdit(platform::HandleFile& file, const std::string& path);

}  // namespace orvane::tags_tool
