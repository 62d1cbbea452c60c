#include "apps/tags_tool/file_access/file.h"

#include "platform/utf8_name.h"

namespace orvane::tags_tool {
namespace {

// How often a file replaced while its lock was awaited is opened again.
constexpr int kReopenAttempts = 5;

std::string WaitText(int32_t waitMs) {
  return waitMs >= 1000 ? std::to_string(waitMs / 1000) + " s" : std::to_string(waitMs) + " ms";
}

// Opens and locks the file as OpenTagFile says, without its journal.
std::string OpenLocked(platform::HandleFile* file, const std::string& path, bool forWriting,
                       int32_t waitMs) {
  const std::u16string wide = platform::Utf8NameToWide(path);
  // The lock binds the file that was opened: when the name led elsewhere by
  // the time it was taken (another editor's rewrite renamed a new file over
  // it while this one waited), the name's file is opened and locked anew.
  for (int attempt = 0;; ++attempt) {
    if (file->Open(wide.c_str()) != 0) {
      return "cannot open '" + path + "': no such file, not readable, or a directory";
    }
    if (forWriting && file->readOnly() != 0) {
      return "cannot change '" + path + "': it can only be opened for reading";
    }
    // Before anything is read: another program's edit ends first. A file
    // system that takes no locks is used as before, unlocked.
    const platform::FileLockMode mode =
        forWriting ? platform::FileLockMode::kExclusive : platform::FileLockMode::kShared;
    if (file->Lock(mode, waitMs) == platform::FileLockResult::kBusy) {
      file->Close();
      return "cannot " + std::string(forWriting ? "change" : "read") + " the tags of '" + path +
             "': another program has held them for longer than " + WaitText(waitMs) +
             (forWriting ? "; nothing was changed" : "");
    }
    if (file->StillNamed()) break;
    if (attempt == kReopenAttempts) {
      file->Close();
      return "cannot " + std::string(forWriting ? "change" : "read") + " the tags of '" + path +
             "': other programs keep replacing the file" + (forWriting ? "; nothing was changed" : "");
    }
  }
  if (file->Size() < 0) {
    return "cannot handle '" + path + "': files of 2 GiB or more are not supported";
  }
  return std::string();
}

// Undoes the edit whose journal stands beside the file, open and locked
// for writing; "" when there was none or it is undone.
std::string Replay(platform::HandleFile* file, const std::string& path) {
  const platform::JournalReplay replay = file->ReplayJournal();
  if (replay == platform::JournalReplay::kDamaged) {
    return "cannot use '" + path + "': an edit stopped part-way left its journal beside it (" +
           path + ".orvane-journal), and the journal is damaged; nothing was changed";
  }
  if (replay != platform::JournalReplay::kFailed) return {};
  return "cannot use '" + path + "': an edit stopped part-way left its journal beside it, and " +
         "its old bytes could not be put back (disk full?); nothing was changed";
}

}  // namespace

std::string OpenTagFile(platform::HandleFile* file, const std::string& path, bool forWriting,
                        int32_t waitMs) {
  if (std::string why = OpenLocked(file, path, forWriting, waitMs); !why.empty()) return why;
  // An edit that was killed part-way left its journal: it is undone before
  // anything is read, under the editors' lock, so that every program sees
  // the old tags or the new ones. A reader gives its shared lock up for the
  // exclusive one while it replays.
  if (file->JournalBeside()) {
    if (!forWriting) {
      file->Close();
      if (std::string why = OpenLocked(file, path, true, waitMs); !why.empty()) {
        return "cannot read the tags of '" + path +
               "': an edit stopped part-way left its journal beside it, which only a program "
               "that may write the file can undo (" + why + ")";
      }
    }
    if (std::string why = Replay(file, path); !why.empty()) {
      file->Close();
      return why;
    }
    if (!forWriting) {
      file->Close();
      if (std::string why = OpenLocked(file, path, false, waitMs); !why.empty()) return why;
    }
  }
  if (forWriting && file->StartJournal() != 0) {
    file->Close();
    return "cannot change '" + path + "': out of memory";
  }
  return std::string();
}

std::string FinishEdit(platform::HandleFile& file, const std::string& path) {
  if (file.CommitJournal() != 0) {
    return "the changes to '" + path + "' could not be flushed to the disk; " +
           "the next opening of the file undoes them";
  }
  return ReplacedDuringEdit(file, path);
}

std::string ReplacedDuringEdit(platform::HandleFile& file, const std::string& path) {
  if (file.StillNamed()) return {};
  return "'" + path + "' was replaced by another program during the edit; "
         "the file now under that name was not changed";
}

}  // namespace orvane::tags_tool
