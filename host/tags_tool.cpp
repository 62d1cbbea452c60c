/*
 * Implements the orvane-tags command line. RunTagsTool takes the argument vector (program name
 * first, command second), fills out or err, and returns an exit status. Each command parses its
 * own arguments, opens the file through OpenFile and loads its tags into a FileTags. show prints
 * the tags, and strip cuts them off. set checks every NAME=VALUE before opening the file, refuses
 * a file whose tags it could not write back whole, and then commits. Messages are put into err,
 * not printed, so the caller decides where they go.
 */
#include "host/tags_tool.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "host/tags_show.h"
#include "platform/byte_file.h"
#include "platform/file_name_code_page.h"
#include "platform/handle_file.h"
#include "platform/text_convert.h"
#include "platform/utf8_name.h"
#include "tags/file_tags.h"
#include "tags/id3v2_header.h"

namespace orvane::host {

namespace {

constexpr char kUsage[] =
    "usage: orvane-tags show [--json] FILE | set FILE NAME=VALUE... [--id3v1] | strip FILE";
constexpr size_t kMinNameLength = 2;    // APEv2 keys are 2 to 255 printable
constexpr size_t kMaxNameLength = 255;  // ASCII characters

// Puts the reason and the full usage line into err and returns the usage status; Failed does the
// same without the usage line.
int Usage(std::string* err, const std::string& what) {
  *err = "orvane-tags: " + what + "; " + kUsage + "\n";
  return kExitUsage;
}

int Failed(std::string* err, const std::string& what) {
  *err = "orvane-tags: " + what + "\n";
  return kExitFailed;
}

// Names go into the file through the ANSI code page and come back only when
// they are printable ASCII: anything else would stop every reader's loading.
bool IsGoodName(std::string_view name) {
  // For example, "A" is too short and a 256-character name too long.
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    // Bytes of 0x80 and above fail as well: as a signed char they are below 0x20, and as an
    // unsigned char they are above 0x7E.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The format reserves these names (in any case); other readers refuse a tag
// that holds one.
bool IsReservedName(std::string_view name) {
  // The fold covers ASCII letters only, which is enough because Set calls IsGoodName first.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&](char a, char b) { return fold(a) == fold(b); };
  // For example, "tag" and "Mp+" match, while "TAGS" does not, since the sizes differ.
  for (const std::string_view reserved : {"ID3", "TAG", "OggS", "MP+"}) {
    if (name.size() == reserved.size() &&
        std::equal(name.begin(), name.end(), reserved.begin(), same)) {
      return true;
    }
  }
  return false;
}

// Opens the file, read-write when writing is wanted. Empty on success, else
// the reason.
std::string OpenFile(platform::HandleFile* file, const std::string& path, bool forWriting) {
  const std::u16string wide = platform::Utf8NameToWide(path);
  // The file calls take the name as HandleFile converts it; a name that does
  // not come back whole from that conversion would name another file, or none.
  if (platform::AnsiNameToWide(platform::WideToAnsiName(wide.c_str()).c_str()) != wide) {
    return "cannot open '" + path + "': its name cannot be written in this system's character set";
  }
  if (file->Open(wide.c_str()) != 0) {
    return "cannot open '" + path + "': no such file, not readable, or a directory";
  }
  if (forWriting && file->readOnly() != 0) {
    return "cannot change '" + path + "': it can only be opened for reading";
  }
  // A negative size is taken to mean the file is too large for HandleFile's 32-bit counts.
  if (file->Size() < 0) {
    return "cannot handle '" + path + "': files of 2 GiB or more are not supported";
  }
  return std::string();
}

// The header of an ID3v2 tag that starts the file, if one does.
std::optional<tags::Id3v2Header> Id3v2AtStart(platform::ByteFile* file) {
  uint8_t bytes[tags::kId3v2HeaderBytes];
  int32_t got = 0;
  // The read always starts at offset 0, wherever the tag loading left the position.
  file->Seek(0, platform::kSeekBegin);
  tags::Id3v2Header header;
  // A failed read, a short file or bytes that do not parse as a header all give no header.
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
  // Words from index 2 on are read, after the program and the command. --json and the file may
  // come in either order, and any other word starting with "--" is rejected.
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
  // Both a missing file and a second file end here.
  if (files != 1) return Usage(err, "show takes one FILE");
  platform::HandleFile file;
  if (const std::string why = OpenFile(&file, path, false); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  const FileFacts facts{Id3v2AtStart(&file), tags.OversizeApeTag()};
  *out = json ? ShowJson(tags, facts) : ShowText(tags, facts);
  return kExitOk;
}

int Set(const std::vector<std::string>& args, std::string* err) {
  bool asId3v1 = false;
  std::string path;
  std::vector<std::pair<std::string, std::string>> puts;
  // The first word that is not an option is the file, and every later one must be NAME=VALUE,
  // split at its first '='. For example, "Comment=a=b" gives the name Comment and the value "a=b".
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--id3v1") {
      asId3v1 = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(err, "unknown option '" + arg + "' for set");
    } else if (path.empty()) {
      path = arg;
    } else {
      const size_t eq = arg.find('=');
      if (eq == std::string::npos) return Usage(err, "'" + arg + "' is not NAME=VALUE");
      std::string name = arg.substr(0, eq);
      if (!IsGoodName(name)) {
        return Usage(err, "item name '" + name + "' must be 2 to 255 printable ASCII characters");
      }
      if (IsReservedName(name)) {
        return Usage(err, "item name '" + name + "' is reserved (ID3, TAG, OggS and MP+ are)");
      }
      puts.emplace_back(std::move(name), arg.substr(eq + 1));
    }
  }
  if (path.empty()) return Usage(err, "set takes a FILE");
  // Every argument is checked before the file is opened, so a bad pair leaves the file untouched.
  if (puts.empty()) return Usage(err, "set takes at least one NAME=VALUE");

  platform::HandleFile file;
  if (const std::string why = OpenFile(&file, path, true); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, true);
  // Commit writes the store back whole: what did not load would be lost.
  if (const tags::ApeLoad& load = tags.apeLoad(); load.stoppedEarly()) {
    return Failed(err, "cannot change the tags of '" + path + "': only " +
                           std::to_string(load.itemsRead) + " of the " +
                           std::to_string(load.itemsCounted) + " items of its APE tag could be loaded (" +
                           LoadEndReason(load) + "), and writing would lose the rest; nothing was changed");
  }
  if (const int32_t oversize = tags.OversizeApeTag(); oversize > 0) {
    return Failed(err, "cannot change the tags of '" + path + "': it ends in an APE tag of " +
                           std::to_string(oversize) +
                           " bytes, larger than this tool reads, and a new tag would hide it from "
                           "other readers; nothing was changed");
  }
  // Changes go only into the loaded store, and the file is not written until Commit, which is why
  // every failure in this loop can report that nothing was changed.
  for (const auto& [name, value] : puts) {
    const std::u16string wideName = platform::Utf8ToWide(name.c_str());
    // An empty value removes the item; removing one that is not there is fine.
    if (value.empty()) {
      tags.Drop(wideName.c_str());
      continue;
    }
    if (tags.PutText(wideName.c_str(), value.c_str(), true) != 0) {
      // The cause of the failed put is worked out from the store. It is a read-only flag on an
      // existing item, or else the item limit reached by a new name, and otherwise memory.
      const tags::TagItem* present = tags.ItemNamed(wideName.c_str());
      if (present != nullptr && (present->flags() & tags::kItemReadOnly) != 0) {
        return Failed(err, "cannot set '" + name + "': the item is read-only; nothing was changed");
      }
      if (present == nullptr && tags.itemCount() >= tags::kMaxItems) {
        return Failed(err, "cannot set '" + name + "': a tag holds at most 256 items; nothing was changed");
      }
      return Failed(err, "cannot set '" + name + "': out of memory; nothing was changed");
    }
  }
  // The size is taken before Commit, so that afterwards an unchanged size can be reported as the
  // file left as it was.
  const int32_t sizeBefore = file.Size();
  const int32_t result = tags.Commit(asId3v1);
  // A result of -1 is reported as a failure before anything was written; any other nonzero result
  // is a failed write.
  if (result == -1) {
    return Failed(err, "cannot replace the tags of '" + path +
                           "': the old tags could not be read or cut off, or memory ran out; "
                           "nothing was changed");
  }
  if (result != 0) {
    // Commit takes a failed write back and puts the old tags back when it can.
    if (file.Size() == sizeBefore) {
      return Failed(err, "writing the new tag to '" + path +
                             "' failed (disk full?); the file was left as it was");
    }
    return Failed(err, "writing the new tag to '" + path +
                           "' failed (disk full?), and its old tags could not be put back; the "
                           "file now ends with its audio");
  }
  return kExitOk;
}

int Strip(const std::vector<std::string>& args, std::string* err) {
  // The arguments must be exactly the program, "strip" and one file that does not start with "--".
  // For example, "orvane-tags strip a b" is rejected.
  if (args.size() != 3 || args[2].rfind("--", 0) == 0) return Usage(err, "strip takes one FILE");
  const std::string& path = args[2];
  platform::HandleFile file;
  if (const std::string why = OpenFile(&file, path, true); !why.empty()) return Failed(err, why);
  tags::FileTags tags(&file, false);
  if (tags.Strip(false) != 0) {
    return Failed(err, "cutting the tags off '" + path + "' failed; some may remain");
  }
  return kExitOk;
}

}  // namespace

int RunTagsTool(const std::vector<std::string>& args, std::string* out, std::string* err) {
  // out and err are cleared first, so a caller that reuses them sees only this run's text.
  out->clear();
  err->clear();
  if (args.size() < 2) return Usage(err, "no command");
  const std::string& command = args[1];
  // Help goes to out with exit status 0, while a missing or unknown command goes to err with the
  // usage status.
  if (command == "--help" || command == "-h" || command == "help") {
    *out = std::string(kUsage) + "\n";
    return kExitOk;
  }
  if (command == "show") return Show(args, out, err);
  if (command == "set") return Set(args, err);
  if (command == "strip") return Strip(args, err);
  return Usage(err, "unknown command '" + command + "'");
}

}  // namespace orvane::host
