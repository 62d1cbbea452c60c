/*
 * Parses the arguments of orvane-encode into EncodeOptions and supplies the --help text.
 * ParseOptions reads the arguments once, left to right. Plain words, and every word after "--",
 * become inputs. Each "-x" or "--name" is looked up in kOptions by FindShort or FindLong, takes
 * its value inline or from the next argument, and goes to Apply, which checks the value and sets
 * the field. After the loop, --help skips the remaining checks, --no-tags is refused next to any
 * tag option, and a run with no input and no action is refused. The first error met is returned as
 * one line, and "" means success.
 */
#include "host/encode_options.h"

#include <charconv>
#include <limits>

#include "plugin/quality.h"

namespace orvane::host {
namespace {

// Whole-string decimal parse into T; no sign for unsigned types, no blanks.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts no leading blank and no '+'. It refuses '-' for unsigned types and reports
  // out-of-range values as an error.
  const auto [end, ec] = std::from_chars(first, last, *value);
  // Requiring end == last refuses trailing text: "12k" parses 12, stops at 'k', and fails.
  return ec == std::errc() && end == last;
}

enum class Kind { kFlag, kValue };

struct KnownOption {
  const char* longName;
  char shortName;  // 0 when there is none
  Kind kind;
};

// Both lookups walk this table, and Apply dispatches on longName. Any option name with no branch
// of its own in Apply falls into the final tag branch and is stored as the comment.
constexpr KnownOption kOptions[] = {
    {"help", 'h', Kind::kFlag},          {"quiet", 'q', Kind::kFlag},
    {"version", 0, Kind::kFlag},         {"list-qualities", 0, Kind::kFlag},
    {"configure", 0, Kind::kFlag},       {"no-tags", 0, Kind::kFlag},
    {"output", 'o', Kind::kValue},       {"plugin", 0, Kind::kValue},
    {"chunk-bytes", 0, Kind::kValue},    {"set-quality", 0, Kind::kValue},
    {"title", 0, Kind::kValue},          {"artist", 0, Kind::kValue},
    {"album", 0, Kind::kValue},          {"genre", 0, Kind::kValue},
    {"year", 0, Kind::kValue},           {"comment", 0, Kind::kValue},
    {"track", 0, Kind::kValue},
};

const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& option : kOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& option : kOptions) {
    // The nonzero test keeps a '\0' in an argument from matching the options that have no short
    // form.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

// Applies one recognised option. "" or the usage error.
std::string Apply(const std::string& name, const std::string& value, EncodeOptions* o,
                  bool* tagGiven) {
  // Flags arrive with an empty value, because ParseOptions refuses inline values for them. A
  // repeated value option keeps its last value.
  if (name == "help") o->help = true;
  else if (name == "quiet") o->quiet = true;
  else if (name == "version") o->version = true;
  else if (name == "list-qualities") o->listQualities = true;
  else if (name == "configure") o->configure = true;
  else if (name == "no-tags") o->noTags = true;
  else if (name == "output") {
    if (value.empty()) return "-o needs a non-empty name";
    o->output = value;
  } else if (name == "plugin") {
    if (value.empty()) return "--plugin needs a path";
    o->pluginPath = value;
  } else if (name == "chunk-bytes") {
    size_t bytes = 0;
    // Parsing into size_t refuses "-1". Zero and anything above kMaxChunkBytes are refused, so
    // "--chunk-bytes=0" is an error.
    if (!ParseNumber(value, &bytes) || bytes == 0 || bytes > kMaxChunkBytes) {
      return "--chunk-bytes takes a number from 1 to " + std::to_string(kMaxChunkBytes) +
             ", not \"" + value + "\"";
    }
    o->chunkBytes = bytes;
  } else if (name == "set-quality") {
    int32_t row = 0;
    if (!ParseNumber(value, &row) || row < 0 || row >= plugin::kQualityRowCount) {
      return "--set-quality takes a row from 0 to " +
             std::to_string(plugin::kQualityRowCount - 1) + ", not \"" + value + "\"";
    }
    o->setQuality = row;
  } else if (name == "track") {
    int32_t track = 0;
    // Negative tracks pass, since the int32_t parse accepts a leading minus and no range is
    // checked.
    if (!ParseNumber(value, &track)) {
      return "--track takes a whole number (32-bit), not \"" + value + "\"";
    }
    o->track = track;
    *tagGiven = true;
  } else {
    *tagGiven = true;
    // Every other name is a tag text. An empty value still counts as given, because the optional
    // then holds "".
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

// Every field is reset first, so nothing from an earlier call survives into this parse.
std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options) {
  *options = EncodeOptions{};
  bool tagGiven = false;
  bool onlyInputs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A word is an input when it comes after "--", has fewer than two characters, or does not
    // start with '-'. Even then, "-" and "" are refused.
    if (onlyInputs || arg.size() < 2 || arg[0] != '-') {
      if (arg == "-") return "reading from standard input is not supported; name a WAV file";
      if (arg.empty()) return "an empty input name";
      options->inputs.push_back(arg);
      continue;
    }
    // Only the first "--" is consumed. Later ones become inputs.
    if (arg == "--") {
      onlyInputs = true;
      continue;
    }
    const KnownOption* option = nullptr;
    std::string value;
    bool inlineValue = false;
    std::string shown;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // The name runs from after "--" to the first '='. "--output=a=b" gives the name "output" and
      // the value "a=b". "--output=" gives an empty inline value, which Apply refuses.
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos
                                                                         : equals - 2);
      option = FindLong(name);
      shown = "--" + name;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        inlineValue = true;
      }
    } else {
      // Only the second character names the option, and the rest is its inline value. "-oout" sets
      // the output to "out", while "-qh" fails because -q takes no value.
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
      // The next argument is taken even if it starts with '-', so "-o -q" sets the output to "-q".
      value = args[++i];
    }
    std::string problem = Apply(option->longName, value, options, &tagGiven);
    if (!problem.empty()) return problem;
  }
  // This returns before the later checks, so "--help" alone succeeds.
  if (options->help) return {};
  if (options->noTags && tagGiven) return "--no-tags cannot be combined with tag options";
  // HasAction counts only version, list-qualities, configure and set-quality, not help, quiet or
  // no-tags.
  if (options->inputs.empty() && !options->HasAction()) return "no input file given";
  return {};
}

const char* UsageText() {
  return "usage: orvane-encode [options] INPUT.wav...\n"
         "Encodes 16-bit PCM WAV files (mono or stereo) to MP3 through the Orvane\n"
         "MP3 plug-in, with an APEv2 tag, at the quality row stored for this user.\n"
         "\n"
         "  -o, --output BASE     output name without \".mp3\" (one input), or an\n"
         "                        existing folder for the outputs (any number)\n"
         "                        default: each input's name without its extension\n"
         "      --title TEXT      tag texts, UTF-8 as given\n"
         "      --artist TEXT\n"
         "      --album TEXT\n"
         "      --genre TEXT\n"
         "      --year TEXT\n"
         "      --comment TEXT\n"
         "      --track N         track number (default 0)\n"
         "      --no-tags         write no tag\n"
         "      --chunk-bytes N   bytes handed to the plug-in per call (default 8192,\n"
         "                        rounded down to whole frames)\n"
         "      --plugin PATH     the plug-in module (default: beside this program)\n"
         "  -q, --quiet           no progress line, no summary\n"
         "      --version         print the encoder's version\n"
         "      --list-qualities  print the 28 quality rows, the one in force marked\n"
         "      --set-quality N   store row N (0-27) as the quality in force\n"
         "      --configure       open the plug-in's quality dialog\n"
         "  -h, --help            this text\n"
         "\n"
         "Exit status: 0 done, 1 an input or the plug-in failed, 2 bad usage.\n";
}

}  // namespace orvane::host
