/*
 * RunTagsTool takes the arguments with the program name at index 0 and the command at index 1,
 * hands them to the show, set, strip or gain handler, and returns an exit code with any output in
 * *out and any message in *err. Each handler reads its own options from index 2 on and refuses any
 * other argument that starts with "--". The show, set and strip handlers open the file through
 * OpenTagFile, writable only for set and strip, and read it through a FileTags over that handle.
 * Set and strip look for a damaged or unloadable tail before writing, so those refusals leave the
 * file as it was.
 */
#include "apps/tags_tool/tool.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "apps/tags_tool/file.h"
#include "apps/tags_tool/gain.h"
#include "apps/tags_tool/set.h"
#include "apps/tags_tool/show.h"
#include "audio/loudness.h"
#include "platform/byte_file.h"
#include "platform/handle_file.h"
#include "platform/text_convert.h"
#include "tags/file_tags.h"
#include "tags/id3v2_header.h"

namespace orvane::tags_tool {

namespace {

constexpr char kUsage[] =
    "usage: orvane-tags show [--json] FILE | set FILE NAME=VALUE... [--id3v1] | strip FILE | "
    "gain FILE... [--album]";

// The specific reason comes first and the whole usage line after it, e.g. "orvane-tags: no
// command; usage: ..." ending in a newline.
int Usage(std::string* err, const std::string& what) {
  *err = "orvane-tags: " + what + "; " + kUsage + "\n";
  return kExitUsage;
}

int Failed(std::string* err, const std::string& what) {
  *err = "orvane-tags: " + what + "\n";
  return kExitFailed;
}

// The header of an ID3v2 tag that starts the file, if one does.
std::optional<tags::Id3v2Header> Id3v2AtStart(platform::ByteFile* file) {
  uint8_t bytes[tags::kId3v2HeaderBytes];
  int32_t got = 0;
  // The header is only looked for at offset 0; a read error, a short read (a file smaller than a
  // header) or bytes that do not parse all give nullopt.
  file->Seek(0, platform::kSeekBegin);
  tags::Id3v2Header header;
  if (file->Read(bytes, sizeof bytes, &got) != 0 || got != static_cast<int32_t>(sizeof bytes) ||
      !tags::ParseId3v2Header(bytes, &header)) {
    return std::nullopt;
  }
  return header;
}

int Show(const std::vector<std::string>& args, std::string* out, std::string* err) {
  bool json = false;
  std::string path;
  size_t files = 0;
  // The last plain argument becomes the path, but every one is counted, so "show a b" is refused
  // below.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + args[i] + "' for show");
    } else {
      path = args[i];
      ++files;
    }
  }
  if (files != 1) return Usage(err, "show takes one FILE");
  platform::HandleFile file;
  // OpenTagFile gives an empty string on success and a reason otherwise; show opens without write
  // access.
  if (const std::string why = OpenTagFile(&file, path, false); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  const FileFacts facts{Id3v2AtStart(&file), tags.OversizeApeTag()};
  *out = json ? ShowJson(tags, facts) : ShowText(tags, facts);
  return kExitOk;
}

int Set(const std::vector<std::string>& args, std::string* err) {
  bool asId3v1 = false;
  std::string path;
  std::vector<ItemPut> puts;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--id3v1") {
      asId3v1 = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + arg + "' for set");
    } else if (path.empty()) {
      path = arg;
    } else {
      // The split is at the first '=', so "a=b=c" sets item "a" to "b=c" and "a=" sets it to an
      // empty value.
      const size_t eq = arg.find('=');
      if (eq == std::string::npos) return Usage(err, "'" + arg + "' is not NAME=VALUE");
      std::string name = arg.substr(0, eq);
      if (!IsGoodItemName(name)) {
        return Usage(err, "item name '" + name + "' must be 2 to 255 printable ASCII characters");
      }
      if (IsReservedItemName(name)) {
        return Usage(err, "item name '" + name + "' is reserved (ID3, TAG, OggS and MP+ are)");
      }
      puts.push_back({std::move(name), arg.substr(eq + 1)});
    }
  }
  // An option alone, such as "set --id3v1", leaves the path empty and ends here.
  if (path.empty()) return Usage(err, "set takes a FILE");
  if (puts.empty()) return Usage(err, "set takes at least one NAME=VALUE");

  platform::HandleFile file;
  if (const std::string why = OpenTagFile(&file, path, true); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  // SetItems sets this to the index in puts of the item it could not set; only the item-specific
  // outcomes below read it.
  size_t failed = 0;
  switch (SetItems(file, tags, puts, asId3v1, &failed)) {
    case SetOutcome::kDone:
      return kExitOk;
    case SetOutcome::kIncompleteLoad: {
      const tags::ApeLoad& load = tags.apeLoad();
      return Failed(err, "cannot change the tags of '" + path + "': only " +
                             std::to_string(load.itemsRead) + " of the " +
                             std::to_string(load.itemsCounted) + " items of its APE tag could be loaded (" +
                             LoadEndReason(load) + "), and writing would lose the rest; nothing was changed");
    }
    case SetOutcome::kOversizeTag:
      return Failed(err, "cannot change the tags of '" + path + "': it ends in an APE tag of " +
                             std::to_string(tags.OversizeApeTag()) +
                             " bytes, larger than this tool reads, and a new tag would hide it from "
                             "other readers; nothing was changed");
    case SetOutcome::kDamagedTail:
      return Failed(err, "cannot change the tags of '" + path + "': " +
                             tags::TailFaultText(tags.FindTailFault()) + "; nothing was changed");
    case SetOutcome::kReadOnlyItem:
      return Failed(err, "cannot set '" + puts[failed].name + "': the item is read-only; nothing was changed");
    case SetOutcome::kStoreFull:
      return Failed(err, "cannot set '" + puts[failed].name +
                             "': a tag holds at most 256 items; nothing was changed");
    case SetOutcome::kNoMemory:
      return Failed(err, "cannot set '" + puts[failed].name + "': out of memory; nothing was changed");
    case SetOutcome::kCommitRefused:
      return Failed(err, "cannot replace the tags of '" + path +
                             "': the old tags could not be read or cut off, or memory ran out; "
                             "nothing was changed");
    case SetOutcome::kWriteFailed:
      return Failed(err, "writing the new tag to '" + path +
                             "' failed (disk full?); the file was left as it was");
    case SetOutcome::kWriteFailedCut:
      // Breaks out so that this outcome, like any value the switch does not list, reaches the
      // message after it.
      break;
  }
  return Failed(err, "writing the new tag to '" + path +
                         "' failed (disk full?), and its old tags could not be put back; the "
                         "file now ends with its audio");
}

int Strip(const std::vector<std::string>& args, std::string* err) {
  // Exactly one argument must follow the command, and it must not be an option.
  if (args.size() != 3 || args[2].rfind("--", 0) == 0) return Usage(err, "strip takes one FILE");
  const std::string& path = args[2];
  platform::HandleFile file;
  if (const std::string why = OpenTagFile(&file, path, true); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, false);
  // The tail is checked before anything is cut, so a damaged tail is refused with the file
  // unchanged; only a failure inside Strip can leave it partly cut.
  if (const tags::TailFault fault = tags.FindTailFault(); fault != tags::TailFault::kNone) {
    return Failed(err, "cannot cut the tags off '" + path + "': " + tags::TailFaultText(fault) +
                           "; nothing was changed");
  }
  if (tags.Strip(false) != 0) {
    return Failed(err, "cutting the tags off '" + path + "' failed; some may remain");
  }
  return kExitOk;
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
  // Paths are checked before the build is asked about loudness, so "gain" alone gives this usage
  // message in every build.
  if (paths.empty()) return Usage(err, "gain takes at least one FILE");
  if (!audio::LoudnessAvailable()) {
    return Usage(err, "gain is not available in this build: the Windows programs are built "
                      "without the loudness and MP3 decoding libraries (libebur128, libmpg123); "
                      "use the Linux build");
  }
  return GainFiles(paths, album, out, err);
}

}  // namespace

// Both outputs are cleared first so that callers only see this call's text; the help forms write
// the usage line to *out and succeed.
int RunTagsTool(const std::vector<std::string>& args, std::string* out, std::string* err) {
  out->clear();
  err->clear();
  if (args.size() < 2) return Usage(err, "no command");
  const std::string& command = args[1];
  if (command == "--help" || command == "-h" || command == "help") {
    *out = std::string(kUsage) + "\n";
    return kExitOk;
  }
  if (command == "show") return Show(args, out, err);
  if (command == "set") return Set(args, err);
  if (command == "strip") return Strip(args, err);
  if (command == "gain") return Gain(args, out, err);
  return Usage(err, "unknown command '" + command + "'");
}

}  // namespace orvane::tags_tool
