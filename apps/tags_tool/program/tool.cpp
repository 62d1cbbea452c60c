/*
 * Parses the orvane-tags command line and runs each command on its files one after another,
 * gathering reports in out and messages in err instead of printing them. RunTagsTool picks the
 * command from args[1]. Each command reads its options and paths from args[2] on, and answers bad
 * usage with status 2 before any file is opened. Each file then goes through its own function,
 * whose failure sets the status to 1 but lets the later files run. The editing commands open the
 * file for writing and refuse any format but MPEG audio; a non-empty reason from FinishEdit at the
 * end of an edit counts as a failure.
 */
#include "apps/tags_tool/program/tool.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "apps/licence/licence_notice.h"
#include "apps/tags_tool/file_access/file.h"
#include "apps/tags_tool/file_access/file_format.h"
#include "apps/tags_tool/gain/gain.h"
#include "apps/tags_tool/kinds/binary_move.h"
#include "apps/tags_tool/kinds/kinds.h"
#include "apps/tags_tool/kinds/sync.h"
#include "apps/tags_tool/set/set.h"
#include "apps/tags_tool/show/show.h"
#include "audio/loudness.h"
#include "id3v2/id3v2_tag.h"
#include "id3v2/property_names.h"
#include "platform/byte_file.h"
#include "platform/handle_file.h"
#include "platform/text_convert.h"
#include "platform/unicode.h"
#include "tags/file_tags.h"
#include "tags/file_tail.h"
#include "tags/id3v1_block.h"
#include "tags/rewrite_refusal.h"

#ifndef ORVANE_VERSION
#error "the build defines ORVANE_VERSION, the project's version"
#endif

namespace orvane::tags_tool {

namespace {

// Usage appends this to every usage error, after the message and a semicolon.
constexpr char kUsage[] =
    "usage: orvane-tags show [--json] FILE... | set FILE... NAME=VALUE... [--ape] [--id3v1] "
    "[--id3v2] [--tags both|ape|id3v2] [--move-binary-to-id3v2] | strip [--ape] [--id3v1] [--id3v2] FILE... | sync --to id3v2|ape FILE... | "
    "gain FILE... [--album] | --version";

// What --help prints: the usage, one form a line, and what each command does.
constexpr char kHelp[] =
    "usage: orvane-tags show [--json] FILE...\n"
    "       orvane-tags set FILE... NAME=VALUE... [--ape] [--id3v1] [--id3v2]\n"
    "                       [--tags both|ape|id3v2] [--move-binary-to-id3v2]\n"
    "       orvane-tags strip [--ape] [--id3v1] [--id3v2] FILE...\n"
    "       orvane-tags sync --to id3v2|ape FILE...\n"
    "       orvane-tags gain FILE... [--album]\n"
    "       orvane-tags --version\n"
    "Shows and edits the tags of MP3 files: the APEv2 tag and the ID3v1 block at the\n"
    "end, the ID3v2 tag at the start.\n"
    "  show   list each file's items and ID3v2 frames, and the values that the kinds\n"
    "         hold differently; --json prints one JSON object per file\n"
    "  set    set items in every kind of tag the file has and in the kinds named\n"
    "         (--tags both is --ape --id3v2); a file without tags gets an APEv2 and an\n"
    "         ID3v2.3 tag, as orvane-encode writes, and so does a file with only an\n"
    "         ID3v1 block when a value does not fit it; an empty VALUE removes the item;\n"
    "         --move-binary-to-id3v2 (NAME=VALUE then optional) moves the pictures in\n"
    "         the APEv2 tag, such as a cover older orvane-encode runs put there, into the\n"
    "         ID3v2 tag: players built on FFmpeg read binary data at the end as audio\n"
    "  strip  remove the kinds named (default: all three)\n"
    "  sync   copy the APEv2 items into the ID3v2 tag (--to id3v2; pictures in the\n"
    "         APEv2 tag move, as with --move-binary-to-id3v2), or the ID3v2 frames into\n"
    "         the APEv2 tag and the ID3v1 block (--to ape)\n"
    "  gain   measure each MP3's loudness (EBU R128, true peak) and write its\n"
    "         ReplayGain items and frames; --album also the album's\n"
    "Only MP3 files are edited: another format (FLAC, WAV, ...) is refused and left as\n"
    "it is, and show says what it is.\n"
    "Exit status: 0 done, 1 a file failed or was refused, 2 bad usage.\n";

// Replaces err rather than adding to it; every usage error is found before any file is touched, so
// no file message is lost.
int Usage(std::string* err, const std::string& what) {
  *err = "orvane-tags: " + what + "; " + kUsage + "\n";
  return kExitUsage;
}

// Appends, so the messages of several files pile up in err; always gives status 1, which callers
// pass on or fold into the overall status.
int Failed(std::string* err, const std::string& what) {
  *err += "orvane-tags: " + what + "\n";
  return kExitFailed;
}

// Why the open file is not to be edited, "" when it holds MPEG audio.
std::string EditRefusal(platform::ByteFile& file, const std::string& path) {
  return NotMpegRefusal(FindFileFormat(file), path);
}

// The kinds named on the command line.
struct KindChoice {
  bool ape = false;
  bool id3v1 = false;
  bool id3v2 = false;
  bool any() const { return ape || id3v1 || id3v2; }
};

// What orvane-encode writes unless told otherwise: both tags that players read.
constexpr KindChoice kDefaultKinds{true, false, true};

bool TakeKind(const std::string& arg, KindChoice* kinds) {
  // Each line returns the true it assigns; false means arg names no kind, and the caller tries its
  // own options. Naming a kind twice does no harm.
  if (arg == "--ape") return kinds->ape = true;
  if (arg == "--id3v1") return kinds->id3v1 = true;
  if (arg == "--id3v2") return kinds->id3v2 = true;
  return false;
}

int ShowOne(const std::string& path, bool json, bool named, std::string* out, std::string* err) {
  // Opened for reading only; named is true when show got more than one path, so each report is
  // headed by its path.
  platform::HandleFile file(platform::NameCalls::kFull);
  if (const std::string why = OpenTagFile(&file, path, false); !why.empty()) return Failed(err, why);
  // Another format's tags are not ours to read: what an APE or ID3 reader
  // would make of its bytes says nothing true.
  const FileFormat format = FindFileFormat(file);
  // An empty file is shown like an MP3, so its tags are listed, and it is marked noAudio below;
  // any other format is only described and still counts as success.
  if (format != FileFormat::kMpegAudio && format != FileFormat::kEmpty) {
    *out += json ? NotMpegJson(format) : (named ? path + ":\n" : "") + NotMpegText(format);
    return kExitOk;
  }
  tags::FileTags tags(&file, true);
  FileFacts facts;
  facts.id3v2 = Id3v2AtStart(&file);
  facts.oversizeApeTag = tags.OversizeApeTag();
  // The disagreements are worked out from the kinds just read, so ReadKinds must come first.
  facts.kinds = ReadKinds(path, file, tags);
  facts.disagreements = Disagreements(facts.kinds);
  facts.noAudio = format == FileFormat::kEmpty;
  if (json) {
    *out += ShowJson(tags, facts);
  } else {
    if (named) *out += path + ":\n";
    *out += ShowText(tags, facts);
  }
  return kExitOk;
}

int Show(const std::vector<std::string>& args, std::string* out, std::string* err) {
  bool json = false;
  std::vector<std::string> paths;
  // Options may come anywhere among the paths; any other argument starting with -- is refused, so
  // a path cannot begin with --.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + args[i] + "' for show");
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) return Usage(err, "show takes at least one FILE");
  int status = kExitOk;
  for (const std::string& path : paths) {
    // A failed file marks the run failed, but the rest are still shown.
    if (ShowOne(path, json, paths.size() > 1, out, err) != kExitOk) status = kExitFailed;
  }
  return status;
}

std::string SetOutcomeText(SetOutcome outcome, tags::FileTags& tags, const std::string& path,
                           const std::vector<ItemPut>& puts, size_t failed) {
  // failed is the index, within puts, of the item that could not be stored; only the three item
  // outcomes read it. kWriteFailedCut leaves the switch for the return below, which also answers
  // any value the switch does not name.
  switch (outcome) {
    case SetOutcome::kDone:
      return {};
    case SetOutcome::kIncompleteLoad: {
      // The load record counts the APE items found and those read; writing from the partial store
      // would drop the unread ones.
      const tags::ApeLoad& load = tags.apeLoad();
      return "cannot change the tags of '" + path + "': only " + std::to_string(load.itemsRead) +
             " of the " + std::to_string(load.itemsCounted) + " items of its APE tag could be loaded (" +
             LoadEndReason(load) + "), and writing would lose the rest; nothing was changed";
    }
    case SetOutcome::kOversizeTag:
      return "cannot change the tags of '" + path + "': it ends in an APE tag of " +
             std::to_string(tags.OversizeApeTag()) +
             " bytes, larger than this tool reads, and a new tag would hide it from "
             "other readers; nothing was changed";
    case SetOutcome::kDamagedTail:
      return "cannot change the tags of '" + path + "': " +
             tags::TailFaultText(tags.FindTailFault()) + "; nothing was changed";
    case SetOutcome::kReadOnlyItem:
      return "cannot set '" + puts[failed].name + "': the item is read-only; nothing was changed";
    case SetOutcome::kStoreFull:
      return "cannot set '" + puts[failed].name +
             "': a tag holds at most 256 items; nothing was changed";
    case SetOutcome::kNoMemory:
      return "cannot set '" + puts[failed].name + "': out of memory; nothing was changed";
    case SetOutcome::kCommitRefused:
      return "cannot replace the tags of '" + path +
             "': the old tags could not be read or cut off (or no room for the edit's journal), or memory ran out; "
             "nothing was changed";
    case SetOutcome::kWriteFailed:
      return "writing the new tag to '" + path +
             "' failed (disk full?); the file was left as it was";
    case SetOutcome::kWriteFailedCut:
      break;
  }
  return "writing the new tag to '" + path +
         "' failed (disk full?), and its old tags could not be put back; the "
         "file now ends with its audio";
}

// The puts as ID3v2 properties: an empty value removes the property.
id3v2::Properties PutsAsProperties(const std::vector<ItemPut>& puts) {
  id3v2::Properties changes;
  for (const ItemPut& put : puts) {
    // Each put empties its property first, so the last of two puts of one name wins (TITLE=a
    // TITLE=b gives {"b"}); an empty value leaves an empty list, which removes the property.
    std::vector<std::string>& values = changes[id3v2::PropertyForApeItem(put.name)];
    values.clear();
    if (!put.value.empty()) values.push_back(put.value);
  }
  return changes;
}

// The pictures among the APE tag's binary items into the ID3v2 tag, under
// the lock and through the handle of the edit that file is open for; the
// edit's last step.
int MoveBinaryItems(platform::HandleFile* file, const std::string& path, std::string* err) {
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  // The warnings and notes are reported even when the move fails.
  const std::string failure = MoveBinaryToId3v2(file, path, &warnings, &notes);
  for (const std::string& warning : warnings) *err += "orvane-tags: warning: " + warning + "\n";
  for (const std::string& note : notes) *err += "orvane-tags: note: " + note + "\n";
  // The edit is finished before a move failure is reported, so finishing runs either way, and its
  // reason is the one returned when both fail.
  if (const std::string why = FinishEdit(*file, path); !why.empty()) return Failed(err, why);
  if (!failure.empty()) return Failed(err, failure);
  return kExitOk;
}

// Writes the puts into every kind the file has and every kind named. A file
// without tags, with no kind named, gets the kinds orvane-encode writes (an
// APEv2 and an ID3v2.3 tag), which every reader sees; so does a file whose
// only kind is the ID3v1 block when the block cannot hold a value in full,
// so that no value is cut. The ID3v2 tag is written through the same handle,
// so that its lock covers every kind and every part goes to one file.
int SetOne(const std::string& path, const std::vector<ItemPut>& puts, KindChoice named,
           bool moveBinary, std::string* err) {
  platform::HandleFile file(platform::NameCalls::kFull);
  // Opened for writing; every later step of the set goes through this one handle.
  if (const std::string why = OpenTagFile(&file, path, true); !why.empty()) return Failed(err, why);
  if (const std::string why = EditRefusal(file, path); !why.empty()) return Failed(err, why);
  // This is set with only --move-binary-to-id3v2: no item is put and no end tag is rewritten.
  if (puts.empty()) return MoveBinaryItems(&file, path, err);
  tags::FileTags tags(&file, true);
  // Read before anything is written, because below it decides whether the ID3v2 tag gets only the
  // puts or every value.
  const bool hadId3v2 = Id3v2AtStart(&file).has_value();
  // A kind is written when the file already has it or it was named; apeVersion -1 means no APE
  // tag. E.g. a file with only a block and --ape named writes the APE tag and the block, but no
  // ID3v2 tag.
  KindChoice write{tags.apeVersion() != -1 || named.ape, tags.hasId3v1() || named.id3v1,
                   hadId3v2 || named.id3v2};
  if (!write.any()) write = kDefaultKinds;
  size_t failed = 0;
  // The puts change the store in memory; the end tags are written by CommitItems below.
  SetOutcome outcome = PutItems(tags, puts, &failed);
  // Checked only when the block is the sole kind to write: a value the block would cut brings in
  // the default APE and ID3v2 tags, so the full value is kept.
  if (outcome == SetOutcome::kDone && write.id3v1 && !write.ape && !write.id3v2) {
    if (const std::string misfit = Id3v1Misfit(tags); !misfit.empty()) {
      write.ape = kDefaultKinds.ape;
      write.id3v2 = kDefaultKinds.id3v2;
      *err += "orvane-tags: note: '" + path + "': the ID3v1 block cannot hold " + misfit +
              " in full; an APEv2 and an ID3v2 tag now hold every value\n";
    }
  }
  // Only end kinds are committed here; a file that gets only an ID3v2 tag skips this step.
  if (outcome == SetOutcome::kDone && (write.ape || write.id3v1)) {
    outcome = CommitItems(file, tags, write.ape, write.id3v1);
  }
  if (outcome != SetOutcome::kDone) {
    return Failed(err, SetOutcomeText(outcome, tags, path, puts, failed));
  }
  // Warnings about what the block cuts come only after the commit has succeeded.
  if (write.id3v1) {
    for (const std::string& loss : Id3v1Losses(puts)) {
      *err += "orvane-tags: warning: '" + path + "': " + loss + "\n";
    }
  }
  // E.g. with an APE tag holding two items and no ID3v2 tag, setting a third writes all three into
  // the new ID3v2 tag; when an ID3v2 tag is already there, only the third changes.
  std::string problem;
  // A new ID3v2 tag says all that the file's other kinds say, not just the
  // values set now.
  if (write.id3v2 &&
      !id3v2::UpdateTag(&file, hadId3v2 ? PutsAsProperties(puts) : StoreProperties(tags),
                        id3v2::Version::k23, &problem)) {
    // If the file was replaced during the edit, that reason is reported instead of UpdateTag's.
    if (const std::string why = ReplacedDuringEdit(file, path); !why.empty()) return Failed(err, why);
    return Failed(err, "the ID3v2 tag was not changed: " + problem);
  }
  // The move comes last and finishes the edit itself.
  if (moveBinary) return MoveBinaryItems(&file, path, err);
  if (const std::string why = FinishEdit(file, path); !why.empty()) return Failed(err, why);
  return kExitOk;
}

int Set(const std::vector<std::string>& args, std::string* err) {
  KindChoice named;
  bool moveBinary = false;
  std::vector<std::string> paths;
  std::vector<ItemPut> puts;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Kind options, --move-binary-to-id3v2 and --tags may come anywhere among the files and items.
    if (TakeKind(arg, &named)) continue;
    if (arg == "--move-binary-to-id3v2") {
      moveBinary = true;
      continue;
    }
    if (arg == "--tags" || arg.rfind("--tags=", 0) == 0) {
      // --tags as the last argument has no value to take.
      if (arg == "--tags" && i + 1 == args.size()) return Usage(err, "--tags takes both, ape or id3v2");
      // 7 is the length of "--tags=".
      const std::string value = arg == "--tags" ? args[++i] : arg.substr(7);
      if (value != "both" && value != "ape" && value != "id3v2") {
        return Usage(err, "--tags takes both, ape or id3v2, not '" + value + "'");
      }
      // Each --tags adds to what was already named: both names ape and id3v2, ape names only ape,
      // id3v2 only id3v2; --ape together with --tags id3v2 names both.
      named.ape = named.ape || value != "id3v2";
      named.id3v2 = named.id3v2 || value != "ape";
      continue;
    }
    if (arg.rfind("--", 0) == 0) return Usage(err, "unknown option '" + arg + "' for set");
    // E.g. set A=B.mp3 TITLE=x c.mp3 takes A=B.mp3 and c.mp3 as files and TITLE=x as an item; an
    // argument without '=' is always a file.
    const size_t eq = arg.find('=');
    // The first FILE may hold '='; after it, NAME=VALUE is told by its '='.
    if (paths.empty() || eq == std::string::npos) {
      paths.push_back(arg);
      continue;
    }
    std::string name = arg.substr(0, eq);
    if (!IsGoodItemName(name)) {
      return Usage(err, "item name '" + name + "' must be 2 to 255 printable ASCII characters");
    }
    if (IsReservedItemName(name)) {
      return Usage(err, "item name '" + name + "' is reserved (ID3, TAG, OggS and MP+ are)");
    }
    // The value is everything after the first '=', so it may itself hold '=' and may be empty.
    puts.push_back({std::move(name), arg.substr(eq + 1)});
  }
  // Every name has been checked before any file is opened, so a bad item changes no file.
  if (paths.empty()) return Usage(err, "set takes a FILE");
  if (puts.empty() && !moveBinary) {
    return Usage(err, "set takes at least one NAME=VALUE, or --move-binary-to-id3v2");
  }
  int status = kExitOk;
  for (const std::string& path : paths) {
    // Each file gets the same puts; one file failing does not stop the rest.
    if (SetOne(path, puts, named, moveBinary, err) != kExitOk) status = kExitFailed;
  }
  return status;
}

// The end tags' part of strip, on the file open and scanned: false, with
// the reason in *err, when it failed.
bool StripEnd(platform::HandleFile& file, tags::FileTags& tags, const std::string& path,
              bool cutApe, bool cutId3v1, std::string* err) {
  // Copies the bytes of the end kinds that stay, removes the end tags with Strip, then appends
  // those bytes, so what stays is byte for byte as it was.
  const bool hasId3v1 = tags.hasId3v1();
  const int32_t size = file.Size();
  const tags::FileTail tail = tags::FindFileTail(&file, size);
  // The APE tag ends where a Lyrics3 block or the ID3v1 block starts; the
  // lyrics go with the block, the only place their readers find them.
  const int32_t apeEnd = !hasId3v1 ? size : tail.lyricsBytes > 0 ? tail.lyricsAt : size - tags::kId3v1Bytes;
  const int32_t keepFrom = cutApe ? apeEnd : tail.audioEnd;
  const int32_t keepTo = cutId3v1 ? apeEnd : size;
  // Read before anything is cut: after Strip these bytes exist only in this copy.
  std::vector<uint8_t> kept(static_cast<size_t>(keepTo - keepFrom));
  int32_t got = 0;
  file.Seek(keepFrom, platform::kSeekBegin);
  if (!kept.empty() && (file.Read(kept.data(), keepTo - keepFrom, &got) != 0 || got != keepTo - keepFrom)) {
    Failed(err, "cannot read the tags of '" + path + "'; nothing was changed");
    return false;
  }
  // From here on a failure may leave the file changed, as the two messages say.
  if (tags.Strip(false) != 0) {
    Failed(err, "cutting the tags off '" + path + "' failed; some may remain");
    return false;
  }
  if (!kept.empty() && tags.AppendBytes(kept.data(), static_cast<int32_t>(kept.size())) != 0) {
    Failed(err, "putting back the tags of '" + path +
                    "' that were to stay failed (disk full?); the file now ends with its audio");
    return false;
  }
  return true;
}

// Cuts the kinds named: at the end, the tags not kept go and the bytes of
// those kept are put back as they were; then the ID3v2 tag, under the same
// lock.
int StripKinds(const std::string& path, KindChoice kinds, std::vector<std::string>* removed,
             std::string* err) {
  platform::HandleFile file(platform::NameCalls::kFull);
  if (const std::string why = OpenTagFile(&file, path, true); !why.empty()) return Failed(err, why);
  if (const std::string why = EditRefusal(file, path); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  // A damaged end refuses the whole strip, the ID3v2 tag included, before any change.
  if (const tags::TailFault fault = tags.FindTailFault(); fault != tags::TailFault::kNone) {
    return Failed(err, "cannot cut the tags off '" + path + "': " + tags::TailFaultText(fault) +
                           "; nothing was changed");
  }
  const bool hasApe = tags.apeVersion() != -1;
  const bool hasId3v1 = tags.hasId3v1();
  // Only kinds the file has are cut, so removed lists only what was there.
  const bool cutApe = hasApe && kinds.ape;
  const bool cutId3v1 = hasId3v1 && kinds.id3v1;
  // The end is cut first; if that fails, the ID3v2 tag is left alone.
  if ((cutApe || cutId3v1) && !StripEnd(file, tags, path, cutApe, cutId3v1, err)) return kExitFailed;
  if (cutApe) removed->push_back("APE tag");
  if (cutId3v1) removed->push_back("ID3v1 block");
  // StripTag runs whether or not an ID3v2 tag is there; gone says whether it removed one.
  if (kinds.id3v2) {
    bool gone = false;
    std::string problem;
    if (!id3v2::StripTag(&file, &gone, &problem)) {
      const std::string replaced = ReplacedDuringEdit(file, path);
      return Failed(err, replaced.empty() ? problem : replaced);
    }
    if (gone) removed->push_back("ID3v2 tag");
  }
  if (const std::string why = FinishEdit(file, path); !why.empty()) {
    // Emptied so that Strip prints no removal line for an edit that did not finish.
    removed->clear();
    return Failed(err, why);
  }
  return kExitOk;
}

int Strip(const std::vector<std::string>& args, std::string* out, std::string* err) {
  KindChoice kinds;
  std::vector<std::string> paths;
  for (size_t i = 2; i < args.size(); ++i) {
    if (TakeKind(args[i], &kinds)) continue;
    if (args[i].rfind("--", 0) == 0) return Usage(err, "unknown option '" + args[i] + "' for strip");
    paths.push_back(args[i]);
  }
  if (paths.empty()) return Usage(err, "strip takes at least one FILE");
  // No kind named means all three.
  if (!kinds.any()) kinds = {true, true, true};
  int status = kExitOk;
  for (const std::string& path : paths) {
    std::vector<std::string> removed;
    if (StripKinds(path, kinds, &removed, err) != kExitOk) {
      status = kExitFailed;
      // A failure with nothing removed gets no line; one that removed some kinds before failing
      // still reports them.
      if (removed.empty()) continue;
    }
    std::string line = path + ": ";
    for (size_t i = 0; i < removed.size(); ++i) line += (i > 0 ? ", " : "removed ") + removed[i];
    *out += line + (removed.empty() ? "no tags to remove\n" : "\n");
  }
  return status;
}

// Makes one kind say what the others say: --to id3v2 copies the APE items
// (and the block's fields that no richer kind holds) into the ID3v2 tag,
// --to ape the ID3v2 frames into the APE tag and the block when there is
// one. Values of the kind written that the other lacks stay, and none is
// replaced by a shorter one that begins it (see sync.h). --to id3v2 moves
// the APE tag's pictures too, as set --move-binary-to-id3v2 does.
int SyncOne(const std::string& path, bool toId3v2, std::string* err) {
  platform::HandleFile file(platform::NameCalls::kFull);
  if (const std::string why = OpenTagFile(&file, path, true); !why.empty()) return Failed(err, why);
  if (const std::string why = EditRefusal(file, path); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  std::string problem;
  if (toId3v2) {
    const FileKinds kinds = ReadKinds(path, file, tags);
    // When the ID3v2 tag cannot be read, nothing is synced, and its problem is the message.
    if (!kinds.id3v2Problem.empty()) return Failed(err, kinds.id3v2Problem);
    const id3v2::Properties changes = ChangesToId3v2(kinds);
    // With nothing to change, the tag is left alone, but the pictures still move and the edit is
    // finished.
    if (!changes.empty() && !id3v2::UpdateTag(&file, changes, id3v2::Version::k23, &problem)) {
      return Failed(err, problem);
    }
    return MoveBinaryItems(&file, path, err);
  }
  id3v2::TagRead read;
  // --to ape needs an ID3v2 tag that reads and is present.
  if (!id3v2::ReadTag(&file, &read, &problem)) return Failed(err, problem);
  if (!read.present) return Failed(err, "'" + path + "' has no ID3v2 tag to copy from");
  // Refused before any change when the end tags cannot be rewritten whole.
  if (!tags::RewriteRefusal(tags).empty()) {
    return Failed(err, "cannot change the tags of '" + path +
                           "': its end tags cannot be rewritten whole (see show); nothing was changed");
  }
  // current is what the end tags hold now, so their longer values are not cut down to the ID3v2
  // ones; e.g. an APE track 5/9 stays when the ID3v2 tag says 5.
  const id3v2::Properties changes = ChangesToApe(read.values.properties, StoreProperties(tags));
  if (changes.empty()) return kExitOk;
  for (const auto& [property, values] : changes) {
    const std::string name = id3v2::ApeItemName(property);
    // A property with no APE item name is not written.
    if (name.empty()) continue;
    // APE keeps several values of one name apart with zero bytes.
    std::string joined;
    // E.g. {"a","b"} becomes "a\0b"; a single value is written as it is.
    for (size_t i = 0; i < values.size(); ++i) joined += (i > 0 ? std::string(1, '\0') : "") + values[i];
    const std::u16string wide = platform::Utf8TextToWide(name);
    // The store is written only by CommitKinds below, so a failed put returns before anything
    // reaches the file.
    if (tags.PutBinary(wide.c_str(), joined.data(), static_cast<int32_t>(joined.size()), 0) != 0) {
      return Failed(err, "cannot set '" + name + "' in '" + path + "'; nothing was changed");
    }
  }
  // The APE tag is written in any case; the block only when the file has one, and it takes as much
  // of each value as fits.
  if (tags.CommitKinds(true, tags.hasId3v1()) != 0) {
    return Failed(err, "writing the tags of '" + path + "' failed");
  }
  if (const std::string why = FinishEdit(file, path); !why.empty()) return Failed(err, why);
  return kExitOk;
}

int Sync(const std::vector<std::string>& args, std::string* err) {
  std::string to;
  std::vector<std::string> paths;
  for (size_t i = 2; i < args.size(); ++i) {
    // A --to with nothing after it falls through to the unknown-option branch; the last --to given
    // wins.
    if (args[i] == "--to" && i + 1 < args.size()) {
      to = args[++i];
    } else if (args[i].rfind("--to=", 0) == 0) {
      to = args[i].substr(5);
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + args[i] + "' for sync");
    } else {
      paths.push_back(args[i]);
    }
  }
  // Checked after parsing, so a missing or wrong --to is a usage error before any file is opened.
  if (to != "id3v2" && to != "ape") return Usage(err, "sync takes --to id3v2 or --to ape");
  if (paths.empty()) return Usage(err, "sync takes at least one FILE");
  int status = kExitOk;
  for (const std::string& path : paths) {
    if (SyncOne(path, to == "id3v2", err) != kExitOk) status = kExitFailed;
  }
  return status;
}

int Gain(const std::vector<std::string>& args, std::string* out, std::string* err) {
  bool album = false;
  std::vector<std::string> paths;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--album") {
      album = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + args[i] + "' for gain");
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) return Usage(err, "gain takes at least one FILE");
  // GainFiles measures and writes the files; --album asks it for the album values too.
  return GainFiles(paths, album, out, err);
}

}  // namespace

int RunTagsTool(const std::vector<std::string>& args, std::string* out, std::string* err) {
  // Both are cleared first, so a caller's old text never leaks into this run's result.
  out->clear();
  err->clear();
  if (args.size() < 2) return Usage(err, "no command");
  const std::string& command = args[1];
  // Help goes to out with status 0, unlike a usage error.
  if (command == "--help" || command == "-h" || command == "help") {
    *out = kHelp;
    return kExitOk;
  }
  if (command == "--version") {
    *out = std::string("orvane-tags ") + ORVANE_VERSION + "\n" + apps::kLicenceNotice + "\n";
    return kExitOk;
  }
  if (command == "show") return Show(args, out, err);
  if (command == "set") return Set(args, err);
  if (command == "strip") return Strip(args, out, err);
  if (command == "sync") return Sync(args, err);
  if (command == "gain") return Gain(args, out, err);
  return Usage(err, "unknown command '" + command + "'");
}

}  // namespace orvane::tags_tool
