/*
 * Turns the command line into EncodeOptions and holds the usage text. ParseOptions walks the
 * arguments once and matches each option against the kOptions table by its long or short name. It
 * takes the option's value inline or from the next argument and hands it to Apply, which checks
 * the value and sets the field. ParseState carries the earlier quality choice so that a clashing
 * one can be named. After the walk, ParseOptions takes a trailing .mp3 name as the output and
 * refuses options that cannot go together.
 */
#include "apps/encode/options.h"

#include <charconv>
#include <limits>

#include "apps/encode/quality.h"
#include "audio/input.h"
#include "audio/loudness.h"
#include "plugin/quality.h"

namespace orvane::encode {
namespace {

// Whole-string decimal parse into T; no sign for unsigned types, no blanks.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars must consume the whole text: "12x" stops at x and fails. A leading blank or '+'
  // fails at once, and for an unsigned T a '-' fails too.
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last;
}

// kFlag options take no value. kValue options take one, either inline or as the next argument.
enum class Kind { kFlag, kValue };

struct KnownOption {
  const char* longName;
  char shortName;  // 0 when there is none
  Kind kind;
};

// Every option the parser knows. Apply dispatches on longName, so each entry needs a branch there;
// any name that reaches Apply's final else is treated as a text tag field.
constexpr KnownOption kOptions[] = {
    {"help", 'h', Kind::kFlag},          {"quiet", 'q', Kind::kFlag},
    {"version", 0, Kind::kFlag},         {"list-qualities", 0, Kind::kFlag},
    {"configure", 0, Kind::kFlag},       {"no-tags", 0, Kind::kFlag},
    {"worker", 0, Kind::kFlag},          {"output", 'o', Kind::kValue},
    {"plugin", 0, Kind::kValue},         {"chunk-bytes", 0, Kind::kValue},
    {"jobs", 'j', Kind::kValue},         {"set-quality", 0, Kind::kValue},
    {"vbr", 'V', Kind::kValue},          {"bitrate", 'b', Kind::kValue},
    {"preset", 0, Kind::kValue},         {"quality", 0, Kind::kValue},
    {"title", 0, Kind::kValue},          {"artist", 0, Kind::kValue},
    {"album", 0, Kind::kValue},          {"genre", 0, Kind::kValue},
    {"year", 0, Kind::kValue},           {"comment", 0, Kind::kValue},
    {"track", 0, Kind::kValue},          {"replaygain", 0, Kind::kValue},
};

const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& option : kOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& option : kOptions) {
    // The shortName check keeps options with no short form from matching.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

struct ParseState {
  std::string qualityShown;  // the quality option given, for a clash
};

// Applies one recognised option, written as shown. "" or the usage error.
std::string Apply(const KnownOption& option, const std::string& shown, const std::string& value,
                  EncodeOptions* o, ParseState* state) {
  // Dispatch goes by the long name, so -V 2 and --vbr 2 are applied alike. shown keeps the
  // spelling that was typed, for messages.
  const std::string name = option.longName;
  if (name == "help") o->help = true;
  else if (name == "quiet") o->quiet = true;
  else if (name == "version") o->version = true;
  else if (name == "list-qualities") o->listQualities = true;
  else if (name == "configure") o->configure = true;
  else if (name == "no-tags") o->noTags = true;
  else if (name == "worker") o->worker = true;
  else if (name == "output") {
    if (value.empty()) return "-o needs a non-empty name";
    if (value == "-") return "-o - (standard output) is not supported: the plug-in writes a file; name one";
    o->output = value;
  } else if (name == "plugin") {
    if (value.empty()) return "--plugin needs a path";
    o->pluginPath = value;
  } else if (name == "chunk-bytes") {
    // bytes is size_t, so a '-' is refused; the accepted range is 1 to kMaxChunkBytes.
    size_t bytes = 0;
    if (!ParseNumber(value, &bytes) || bytes == 0 || bytes > kMaxChunkBytes) {
      return "--chunk-bytes takes a number from 1 to " + std::to_string(kMaxChunkBytes) +
             ", not \"" + value + "\"";
    }
    o->chunkBytes = bytes;
  } else if (name == "jobs") {
    int jobs = 0;
    if (!ParseNumber(value, &jobs) || jobs < 1 || jobs > kMaxJobs) {
      return "-j takes a number of files to encode at once, from 1 to " +
             std::to_string(kMaxJobs) + ", not \"" + value + "\"";
    }
    o->jobs = jobs;
  } else if (name == "set-quality") {
    // The row must index the plug-in's quality table, from 0 to kQualityRowCount - 1.
    int32_t row = 0;
    if (!ParseNumber(value, &row) || row < 0 || row >= plugin::kQualityRowCount) {
      return "--set-quality takes a row from 0 to " +
             std::to_string(plugin::kQualityRowCount - 1) + ", not \"" + value + "\"";
    }
    o->setQuality = row;
  } else if (name == "vbr" || name == "bitrate" || name == "preset" || name == "quality") {
    // All four options choose a quality row, and RowForOption turns each kind's value into that
    // row.
    const QualityOption kind = name == "vbr"       ? QualityOption::kVbr
                               : name == "bitrate" ? QualityOption::kBitrate
                               : name == "preset"  ? QualityOption::kPreset
                                                   : QualityOption::kRow;
    int32_t row = 0;
    std::string problem = RowForOption(kind, value, &row);
    if (!problem.empty()) return problem;
    const std::string given = shown + " " + value;
    // Giving a quality again is accepted when it yields the same row, e.g. -V 2 twice. Only a
    // different row is an error, and the message quotes the most recently accepted choice.
    if (o->runQuality && *o->runQuality != row) {
      return state->qualityShown + " and " + given + " choose different qualities; give one";
    }
    o->runQuality = row;
    state->qualityShown = given;
  } else if (name == "replaygain") {
    if (value != "track" && value != "album") {
      return "--replaygain takes track or album, not \"" + value + "\"";
    }
    // This is checked while parsing, so the mode is refused before anything is encoded whenever
    // the loudness library is absent.
    if (!audio::LoudnessAvailable()) {
      return "--replaygain is not available in this build: the Windows programs are built "
             "without the loudness library (libebur128); use the Linux build";
    }
    o->replayGain = value == "track" ? ReplayGainMode::kTrack : ReplayGainMode::kAlbum;
  } else if (name == "track") {
    // Any 32-bit signed value passes, sign included ("-3" parses); nothing else limits it here.
    int32_t track = 0;
    if (!ParseNumber(value, &track)) {
      return "--track takes a whole number (32-bit), not \"" + value + "\"";
    }
    o->track = track;
  } else {
    // Only the six text tag options reach this branch. A repeated option keeps its last value, and
    // an empty value such as "--artist=" is kept as "".
    std::optional<std::string>* field = name == "title"    ? &o->title
                                        : name == "artist" ? &o->artist
                                        : name == "album"  ? &o->album
                                        : name == "genre"  ? &o->genre
                                        : name == "year"   ? &o->year
                                                           : &o->comment;
    *field = value;
  }
  return {};
}

}  // namespace

bool HasMp3Extension(const std::string& name) {
  // The last four characters are folded to lower case, ASCII only: "a.MP3" and ".mp3" match, while
  // "mp3" is too short.
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : tail) folded += lower(c);
  return folded == ".mp3";
}

std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options) {
  *options = EncodeOptions{};
  ParseState state;
  bool onlyInputs = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", an empty string and anything after "--" are names, not options; "-" and "" are
    // then refused.
    if (onlyInputs || arg.size() < 2 || arg[0] != '-') {
      if (arg == "-") return "reading from standard input is not supported; name an audio file";
      if (arg.empty()) return "an empty input name";
      names.push_back(arg);
      continue;
    }
    // Only the first "--" ends the options; any later "--" is taken as an input name.
    if (arg == "--") {
      onlyInputs = true;
      continue;
    }
    const KnownOption* option = nullptr;
    std::string value;
    bool inlineValue = false;
    std::string shown;
    if (arg[1] == '-') {
      // The name ends at the first '='. For example, "--output=a=b.mp3" gives the name output and
      // the value "a=b.mp3", and "--output=" gives an empty inline value.
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos
                                                                         : equals - 2);
      option = FindLong(name);
      shown = "--" + name;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        inlineValue = true;
      }
    } else {
      // A short option's value may follow it directly, as in "-V2". There is no bundling, so "-qh"
      // is -q with the value "h", which is refused as a flag given a value.
      option = FindShort(arg[1]);
      shown = arg.substr(0, 2);
      if (arg.size() > 2) {
        value = arg.substr(2);
        inlineValue = true;
      }
    }
    if (option == nullptr) return "unknown option " + shown;
    if (option->kind == Kind::kFlag && inlineValue) return shown + " takes no value";
    if (option->kind == Kind::kValue && !inlineValue) {
      if (i + 1 >= args.size()) return shown + " needs a value";
      // The next argument is taken as the value even when it begins with '-', so "-o -V" sets the
      // output to "-V".
      value = args[++i];
    }
    std::string problem = Apply(*option, shown, value, options, &state);
    if (!problem.empty()) return problem;
  }
  // With --help the later checks are skipped, so help is shown even for a command line that would
  // otherwise be refused.
  if (options->help) return {};
  // As with lame, a second name ending in ".mp3" is the output.
  if (names.size() >= 2 && HasMp3Extension(names.back())) {
    if (names.size() > 2) {
      return names.back() + " names one output, but " + std::to_string(names.size() - 1) +
             " inputs were given (use -o FOLDER with several inputs)";
    }
    if (!options->output.empty()) {
      return "the output is named twice: " + names.back() + " and -o " + options->output;
    }
    options->output = names.back();
    names.pop_back();
  }
  options->inputs = std::move(names);
  // These checks see the final inputs, after any output name has been taken out of them.
  if (options->noTags && options->HasTags()) return "--no-tags cannot be combined with tag options";
  if (options->noTags && options->replayGain != ReplayGainMode::kOff) {
    return "--no-tags cannot be combined with --replaygain, which writes its items into a tag";
  }
  // Title and track name one track, so more than one input refuses them; the other text fields
  // apply to every input.
  if (options->inputs.size() > 1 && (options->title || options->track)) {
    return std::string(options->title ? "--title" : "--track") +
           " names one track, but " + std::to_string(options->inputs.size()) +
           " inputs were given (--artist, --album, --genre, --year and --comment may apply to all)";
  }
  // A worker run needs no inputs. Any other run needs at least one input or an action that
  // HasAction recognises.
  if (options->worker) return {};
  if (options->inputs.empty() && !options->HasAction()) return "no input file given";
  return {};
}

std::string UsageText() {
  // The row range and the exit statuses in this text are written out by hand. 0-27 must agree with
  // plugin::kQualityRowCount - 1 in Apply, and 0, 1 and 2 with main.cpp's kExitOk, kExitFailed and
  // kExitUsage.
  return std::string("usage: orvane-encode [options] INPUT [OUTPUT.mp3]\n"
                     "       orvane-encode [options] INPUT... [-o FOLDER]\n"
                     "Encodes audio files to MP3 through the Orvane MP3 plug-in.\n") +
         audio::kInputFormatsText +
         "\n"
         "Quality for this run (the stored choice stays as it is):\n"
         "  -V N                  VBR level 0 (best) to 9, as lame -V\n"
         "  -b KBPS               constant bitrate: 32 40 48 56 64 80 96 112 128 160\n"
         "                        192 224 256 320\n"
         "      --preset NAME     medium, standard, extreme or insane, as lame --preset\n"
         "      --quality ROW     a row of --list-qualities (0-27)\n"
         "                        default: the stored choice; with none stored row 25,\n"
         "                        Preset Standard (the same as lame --preset standard)\n"
         "\n"
         "Output:\n"
         "  -o, --output NAME     the output (\"NAME.mp3\" or \"NAME\" both give NAME.mp3;\n"
         "                        one input), or an existing folder (any number)\n"
         "                        default: each input's name with \".mp3\"\n"
         "  -j, --jobs N          files encoded at once (default: one per core)\n"
         "\n"
         "Tag (APEv2; written only when one of these is given):\n"
         "      --title TEXT      one input only\n"
         "      --track N         one input only\n"
         "      --artist TEXT     these apply to every input\n"
         "      --album TEXT\n"
         "      --genre TEXT\n"
         "      --year TEXT\n"
         "      --comment TEXT\n"
         "      --no-tags         write no tag (the default)\n"
         "      --replaygain track|album\n"
         "                        measure the loudness (EBU R128, true peak) of what is\n"
         "                        encoded and add REPLAYGAIN_TRACK_GAIN and _PEAK to\n"
         "                        each file; album adds REPLAYGAIN_ALBUM_GAIN and _PEAK\n"
         "                        for all the inputs as one album (written only when\n"
         "                        every input was encoded). Not in the Windows build.\n"
         "\n"
         "Other:\n"
         "      --chunk-bytes N   bytes handed to the plug-in per call (default 8192,\n"
         "                        rounded down to whole frames)\n"
         "      --plugin PATH     the plug-in module (default: beside this program)\n"
         "  -q, --quiet           no progress line, no summary\n"
         "      --version         print the versions of this program, the plug-in and\n"
         "                        the encoder library\n"
         "      --list-qualities  print the 28 quality rows and their lame options,\n"
         "                        the stored one marked\n"
         "      --set-quality N   store row N (0-27) as the quality in force\n"
         "      --configure       open the plug-in's quality dialog\n"
         "  -h, --help            this text\n"
         "\n"
         "Exit status: 0 done, 1 an input or the plug-in failed, 2 bad usage,\n"
         "130 interrupted (the file being encoded is removed).\n";
}

}  // namespace orvane::encode
