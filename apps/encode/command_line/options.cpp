/*
 * Parses the encoder's command line into EncodeOptions and accepts many of lame's spellings.
 * ParseOptions walks the arguments once. ReadOption splits each option from its value and turns
 * lame's encoder-quality switches into notes, or refuses them. Apply routes the value by long name
 * to a handler, and ParseState keeps the quality option last accepted so that two which disagree
 * are caught. After the loop, TakeNames decides whether the last name is the output and
 * CheckCombinations rejects clashes. Every step returns "" or a usage error, and the first error
 * ends the parse.
 */
#include "apps/encode/command_line/options.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

#include "apps/encode/plan/name_format.h"
#include "apps/encode/plan/outputs.h"
#include "apps/encode/command_line/quality.h"
#include "apps/encode/output/standard_streams.h"
#include "audio/input.h"
#include "audio/loudness.h"
#include "platform/utf8_path.h"
#include "plugin/quality.h"
#include "tags/genre_names.h"

namespace orvane::encode {
namespace {

// Whole-string decimal parse into T; no sign for unsigned types, no blanks.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  // The early return covers empty text. from_chars refuses a leading blank or '+', and '-' for
  // unsigned T, while end == last refuses trailing text: "8" passes, "8k" and " 8" fail.
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last;
}

// kFlag options refuse a value; kValue options need one, attached or as the next argument.
enum class Kind { kFlag, kValue };

struct KnownOption {
  const char* longName;
  char shortName;  // 0 when there is none
  Kind kind;
};

// Every option ParseOptions recognises. A name missing here counts as unknown or refused, even if
// Apply has a branch for it.
constexpr KnownOption kOptions[] = {
    {"help", 0, Kind::kFlag},            {"quiet", 'q', Kind::kFlag},
    {"silent", 0, Kind::kFlag},          {"nohist", 0, Kind::kFlag},
    {"skip-existing", 0, Kind::kFlag},   {"no-clobber", 0, Kind::kFlag},
    {"force", 0, Kind::kFlag},           {"verify", 0, Kind::kFlag},
    {"dither", 0, Kind::kFlag},          {"allow-lossy", 0, Kind::kFlag},
    {"tt", 0, Kind::kValue},             {"ta", 0, Kind::kValue},
    {"tl", 0, Kind::kValue},             {"ty", 0, Kind::kValue},
    {"tc", 0, Kind::kValue},             {"tn", 0, Kind::kValue},
    {"tg", 0, Kind::kValue},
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
    {"allow-damaged", 0, Kind::kFlag},  {"no-downmix", 0, Kind::kFlag},
    {"log", 0, Kind::kValue},
    {"name-format", 0, Kind::kValue},    {"dry-run", 0, Kind::kFlag},
};

// lame options that this program cannot honour, and what it offers instead.
struct RefusedOption {
  const char* shown;
  const char* instead;
};

// Consulted only for options missing from kOptions, and matched against the option's name part, so
// "--resample=44100" is refused as "--resample".
constexpr RefusedOption kRefused[] = {
    {"--resample", "the plug-in keeps the input's sample rate (the encoder library "
                   "picks a lower one only where a row's bitrate needs it)"},
    {"--abr", "the plug-in has no average-bitrate mode; choose -V 0..9 (VBR) or -b KBPS (CBR)"},
    {"-m", "the plug-in chooses the channel mode itself (joint stereo for stereo input)"},
    {"--lowpass", "the filters are the row's own; choose another row with -V, -b or --preset"},
    {"--highpass", "the filters are the row's own; choose another row with -V, -b or --preset"},
    {"-s", "the plug-in keeps the input's sample rate"},
    {"-a", "the plug-in encodes mono input as mono and stereo as stereo; downmix beforehand"},
    {"--tv", "only --tt --ta --tl --ty --tc --tn --tg (and --title, --artist ...) can be set"},
    {"--id3v1-only", "the tags are APEv2 at the end and ID3v2 at the front (--tags chooses); "
                     "orvane-tags set --id3v1 adds an ID3v1 block"},
    {"-f", "the row fixes the encoder's quality; choose a lower row for speed"},
    {"--vbr-new", "-V N is already lame's default VBR"},
    {"--vbr-old", "-V N uses lame's default VBR only"},
    {"-B", "choose -V 0..9 for VBR, or -b KBPS for a constant bitrate"},
    {"-F", "choose -V 0..9 for VBR, or -b KBPS for a constant bitrate"},
    {"--decode", "orvane-encode only encodes; decode with lame --decode or mpg123"},
    {"--mp3input", "MP3 inputs are not decoded again"},
};

const RefusedOption* FindRefused(const std::string& shown) {
  for (const RefusedOption& option : kRefused) {
    if (shown == option.shown) return &option;
  }
  return nullptr;
}

// lame's -q N and -h: encoder quality, which a row fixes here.
constexpr char kEncoderQualityNote[] =
    " is lame's encoder quality: the chosen row fixes the encoder's quality here, so it "
    "is ignored (see --list-qualities)";

// Exactly one character from 0 to 9, so "-q10" is not taken as lame's quality.
bool IsDigit(const std::string& text) {
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

// lame's fractional -V: the nearest whole level (the better one at a tie),
// with a note. "" or a usage error.
std::string WholeVbrLevel(std::string* value, std::vector<std::string>* notes) {
  // A level without a point is left for RowForOption to check as a whole number.
  if (value->find('.') == std::string::npos) return {};
  double level = 0.0;
  const char* first = value->data();
  const char* last = first + value->size();
  const auto [end, ec] = std::from_chars(first, last, level);
  // The range is checked before rounding: "9.4" is accepted and becomes 9, while "9.6" is refused.
  if (ec != std::errc() || end != last || !(level >= 0.0 && level <= 9.0)) {
    return "-V takes a VBR level from 0 (best) to 9, not \"" + *value + "\"";
  }
  const int whole = static_cast<int>(level);
  // Only a fraction above one half rounds up, so a tie goes to the lower, better level: 4.5 gives
  // 4, 4.51 gives 5 and 3.2 gives 3.
  const int nearest = level - whole > 0.5 ? whole + 1 : whole;
  notes->push_back("-V " + *value + ": the plug-in has whole VBR levels; using -V " +
                   std::to_string(nearest));
  *value = std::to_string(nearest);
  return {};
}

// lame's --tn N or N/M. "" or a usage error.
std::string ParseTrack(const std::string& value, EncodeOptions* o) {
  // Without a slash, substr(0, npos) is the whole value. "3/12" gives track 3 with total 12; "3/"
  // and "/12" are refused, because an empty part does not parse.
  const size_t slash = value.find('/');
  int32_t track = 0;
  if (!ParseNumber(value.substr(0, slash), &track)) {
    return "--tn takes a track number N or N/M, not \"" + value + "\"";
  }
  if (slash != std::string::npos) {
    int32_t total = 0;
    if (!ParseNumber(value.substr(slash + 1), &total)) {
      return "--tn takes a track number N or N/M, not \"" + value + "\"";
    }
    // Both parts are parsed before the track is stored, so a bad total leaves both unset.
    o->texts.trackTotal = total;
  }
  o->texts.track = track;
  return {};
}

// True when lame's second name is the output: not an audio file this
// program can read, and nothing that replacing would lose (missing, a
// folder, or an MP3 from an earlier run). Another file that is there stays
// an input, which then fails, rather than be overwritten by a slip.
bool IsSecondNameOutput(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path = platform::FromUtf8(name);
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (status.type() == std::filesystem::file_type::directory) return true;
  // A FIFO or a device is not read to find out (opening a FIFO waits for a
  // writer): as lame's output it is refused before any work.
  if (status.type() != std::filesystem::file_type::regular) return true;
  std::string ignored;
  // A file the audio reader can open is an input, so in "a.wav b.wav" both names stay inputs.
  if (audio::InputAudio::Open(name, &ignored) != nullptr) return false;
  unsigned char head[3] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than three bytes counts as an output only when it is empty; one or two bytes
  // leave it an input.
  if (in.gcount() != static_cast<std::streamsize>(sizeof head)) return in.gcount() == 0;
  const bool id3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
  // An ID3v2 header, or the 11 set bits of an MPEG frame sync, marks an MP3 that may be replaced.
  const bool frameSync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
  return id3 || frameSync;
}

// Only exact names match, so an abbreviation such as "--verb" is unknown.
const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& option : kOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& option : kOptions) {
    // Entries with no short letter are skipped, so a zero letter never matches.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

struct ParseState {
  std::string qualityShown;  // the quality option given, for a clash
};

// The options that only turn something on; true when name is one.
bool ApplyFlag(const std::string& name, EncodeOptions* o) {
  // Pointers to the bool members let "quiet" and "silent" both set quiet. A flag given twice has
  // no further effect.
  static const std::pair<const char*, bool EncodeOptions::*> kFlags[] = {
      {"help", &EncodeOptions::help},
      {"quiet", &EncodeOptions::quiet},
      {"silent", &EncodeOptions::quiet},
      {"skip-existing", &EncodeOptions::skipExisting},
      {"no-clobber", &EncodeOptions::noClobber},
      {"force", &EncodeOptions::force},
      {"verify", &EncodeOptions::verify},
      {"dither", &EncodeOptions::dither},
      {"allow-lossy", &EncodeOptions::allowLossy},
      {"allow-damaged", &EncodeOptions::allowDamaged},
      {"no-downmix", &EncodeOptions::noDownmix},
      {"version", &EncodeOptions::version},
      {"list-qualities", &EncodeOptions::listQualities},
      {"configure", &EncodeOptions::configure},
      {"no-tags", &EncodeOptions::noTags},
      {"worker", &EncodeOptions::worker},
      {"dry-run", &EncodeOptions::dryRun},
  };
  // lame's histogram: there is none to turn off.
  if (name == "nohist") return true;
  for (const auto& [flag, member] : kFlags) {
    if (name == flag) {
      o->*member = true;
      return true;
    }
  }
  return false;
}

// --chunk-bytes, -j and --set-quality. "" or the usage error.
std::string ApplyNumber(const std::string& name, const std::string& value, EncodeOptions* o) {
  // Apply sends only three names here, so the last branch is --set-quality.
  if (name == "chunk-bytes") {
    size_t bytes = 0;
    // Zero and values above kMaxChunkBytes are refused, as are a sign and any trailing text.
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
  } else {
    int32_t row = 0;
    // Rows run from 0 to kQualityRowCount - 1.
    if (!ParseNumber(value, &row) || row < 0 || row >= plugin::kQualityRowCount) {
      return "--set-quality takes a row from 0 to " +
             std::to_string(plugin::kQualityRowCount - 1) + ", not \"" + value + "\"";
    }
    o->setQuality = row;
  }
  return {};
}

// -V, -b, --preset and --quality: the run's row, one whichever of them
// names it. "" or the usage error.
std::string ApplyQuality(const std::string& name, const std::string& shown,
                         const std::string& value, EncodeOptions* o, ParseState* state) {
  // Any other name, which Apply sends only as "quality", is taken as a row.
  const QualityOption kind = name == "vbr"       ? QualityOption::kVbr
                             : name == "bitrate" ? QualityOption::kBitrate
                             : name == "preset"  ? QualityOption::kPreset
                                                 : QualityOption::kRow;
  std::string level = value;
  if (kind == QualityOption::kVbr) {
    // Only -V takes a fraction. The rounded level is what gets mapped, while messages keep the
    // value as written.
    if (std::string problem = WholeVbrLevel(&level, &o->notes); !problem.empty()) return problem;
  }
  int32_t row = 0;
  std::string problem = RowForOption(kind, level, &row);
  if (!problem.empty()) return problem;
  const std::string given = shown + " " + value;
  // The same row named twice, or by two different options, is accepted; only differing rows fail,
  // and the message names the option accepted last.
  if (o->runQuality && *o->runQuality != row) {
    return state->qualityShown + " and " + given + " choose different qualities; give one";
  }
  o->runQuality = row;
  state->qualityShown = given;
  return {};
}

// The tag texts and numbers. "" or the usage error.
std::string ApplyTagText(const std::string& name, const std::string& value, EncodeOptions* o) {
  // --tn takes N or N/M, while --track takes a whole number only and leaves any total as it was.
  if (name == "tn") return ParseTrack(value, o);
  if (name == "genre" || name == "tg") {
    std::string text;
    if (std::string problem = GenreText(value, &text); !problem.empty()) return problem;
    // GenreText may swap the value for the table's spelling, or for the name that a number picks.
    o->texts.genre = text;
  } else if (name == "track") {
    int32_t track = 0;
    if (!ParseNumber(value, &track)) {
      return "--track takes a whole number (32-bit), not \"" + value + "\"";
    }
    o->texts.track = track;
  } else {
    // The last arm also takes "comment" and "tc"; Apply sends here only the tag names left over by
    // its other branches.
    std::optional<std::string>* field = name == "title" || name == "tt"    ? &o->texts.title
                                        : name == "artist" || name == "ta" ? &o->texts.artist
                                        : name == "album" || name == "tl"  ? &o->texts.album
                                        : name == "year" || name == "ty"   ? &o->texts.year
                                                                           : &o->texts.comment;
    *field = value;
  }
  return {};
}

// Applies one recognised option, written as shown. "" or the usage error.
std::string Apply(const KnownOption& option, const std::string& shown, const std::string& value,
                  EncodeOptions* o, ParseState* state) {
  const std::string name = option.longName;
  // Flags are tried first, so a flag never reaches the value branches.
  if (ApplyFlag(name, o)) return {};
  if (name == "output") {
    // An inline empty value such as "--output=" reaches these checks, because ReadOption accepts
    // it.
    if (value.empty()) return "-o needs a non-empty name";
    o->output = value;
  } else if (name == "log") {
    if (value.empty()) return "--log needs a file name";
    o->logFile = value;
  } else if (name == "plugin") {
    if (value.empty()) return "--plugin needs a path";
    o->pluginPath = value;
  } else if (name == "chunk-bytes" || name == "jobs" || name == "set-quality") {
    return ApplyNumber(name, value, o);
  } else if (name == "vbr" || name == "bitrate" || name == "preset" || name == "quality") {
    return ApplyQuality(name, shown, value, o, state);
  } else if (name == "replaygain") {
    // Only the two words are accepted; ReplayGain stays off unless one of them is given.
    if (value != "track" && value != "album") {
      return "--replaygain takes track or album, not \"" + value + "\"";
    }
    o->replayGain = value == "track" ? ReplayGainMode::kTrack : ReplayGainMode::kAlbum;
  } else if (name == "name-format") {
    if (std::string problem = CheckNameFormat(value); !problem.empty()) return problem;
    o->nameFormat = value;
  } else {
    return ApplyTagText(name, value, o);
  }
  return {};
}

}  // namespace

// A whole number picks a name from the table by index. Other text is compared with the table's
// names regardless of ASCII case and then takes the table's spelling; text that matches no name is
// kept as written.
std::string GenreText(const std::string& value, std::string* text) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Each UTF-16 unit is cast to one char.
  auto narrow = [](const char16_t* wide) {
    std::string out;
    for (; *wide != 0; ++wide) out += static_cast<char>(*wide);
    return out;
  };
  int32_t number = 0;
  if (ParseNumber(value, &number)) {
    // A negative number parses as int32_t and is caught here, rather than being looked up as a
    // name.
    if (number < 0 || number >= tags::kGenreCount) {
      return "a genre number is 0 to " + std::to_string(tags::kGenreCount - 1) + ", not " + value;
    }
    *text = narrow(tags::kGenreNames[number]);
    return {};
  }
  for (const char16_t* const wide : tags::kGenreNames) {
    const std::string name = narrow(wide);
    bool same = name.size() == value.size();
    for (size_t i = 0; same && i < name.size(); ++i) same = fold(name[i]) == fold(value[i]);
    if (same) {
      *text = name;
      return {};
    }
  }
  *text = value;
  return {};
}

namespace {

// The option at args[*i] and its value (the next argument when it takes
// one and none is inline, *i then moved on). "" or a usage error; *option
// is null for one of lame's options that is only noted.
std::string ReadOption(const std::vector<std::string>& args, size_t* i, EncodeOptions* options,
                       const KnownOption** option, std::string* value, std::string* shown) {
  // The caller passes only arguments of at least two characters that start with '-' and are not
  // "--", so arg[1] exists.
  const std::string& arg = args[*i];
  *option = nullptr;
  // -h is lame's quality switch, which is noted and dropped; help comes only from --help.
  if (arg == "-h") {
    options->notes.push_back("-h" + std::string(kEncoderQualityNote) + " (--help shows help)");
    return {};
  }
  // -q is lame's quality only with one digit attached ("-q5") or with a digit as the next argument
  // ("-q 5"), which is then used up. Any other "-q" falls through to the quiet flag, so "-qx"
  // fails as a flag given a value.
  if (arg.compare(0, 2, "-q") == 0 &&
      (IsDigit(arg.substr(2)) || (arg == "-q" && *i + 1 < args.size() && IsDigit(args[*i + 1])))) {
    const std::string level = arg.size() > 2 ? arg.substr(2) : args[++*i];
    options->notes.push_back("-q " + level + kEncoderQualityNote + " (-q alone or --quiet is quiet)");
    return {};
  }
  bool inlineValue = false;
  // "--name=value" splits at the first '='; the value may be empty or hold further '=' signs.
  if (arg[1] == '-') {
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos
                                                                       : equals - 2);
    *option = FindLong(name);
    *shown = "--" + name;
    if (equals != std::string::npos) {
      *value = arg.substr(equals + 1);
      inlineValue = true;
    }
  } else {
    *option = FindShort(arg[1]);
    *shown = arg.substr(0, 2);
    // Short options are not grouped: everything after the letter is its value, so "-ofile" names
    // file, and "-qq" is the quiet flag given a value.
    if (arg.size() > 2) {
      *value = arg.substr(2);
      inlineValue = true;
    }
  }
  if (*option == nullptr) {
    // An unknown option is looked up among lame's refused ones by its written form, so "-m" gets
    // an explanation rather than "unknown option".
    if (const RefusedOption* refused = FindRefused(*shown); refused != nullptr) {
      return *shown + " (as in lame) cannot be honoured: " + refused->instead;
    }
    return "unknown option " + *shown;
  }
  if ((*option)->kind == Kind::kFlag && inlineValue) return *shown + " takes no value";
  if ((*option)->kind == Kind::kValue && !inlineValue) {
    // The next argument is taken whatever it looks like, so "-o -" names standard output and
    // "--title -x" sets the title to "-x".
    if (*i + 1 >= args.size()) return *shown + " needs a value";
    *value = args[++*i];
  }
  return {};
}

// The names that are not options: the inputs, and the output when it is
// named as lame takes it. "" or a usage error.
std::string TakeNames(std::vector<std::string> names, EncodeOptions* options) {
  // As with lame, a second name ending in ".mp3" is the output, and so is
  // the second of two names that is not an audio file, whatever its name
  // (unless it is a file of another kind that replacing would lose).
  if (names.size() == 2 && options->output.empty() && IsStandardStream(names.back())) {
    // With exactly two names and no -o, a standard-stream second name is the output.
    options->output = names.back();
    names.pop_back();
  }
  if (names.size() == 2 && options->output.empty() && !HasMp3Extension(names.back()) &&
      IsSecondNameOutput(names.back())) {
    // The output is an exact file unless NamesFolder holds for it; for example, "a.wav out" with
    // no file called out makes out the output file.
    options->output = names.back();
    options->outputExact = !NamesFolder(names.back());
    names.pop_back();
  }
  // Reached with two or more names only when neither step above took the output. "a.wav b.wav
  // c.mp3" is refused as one output for 2 inputs, and a second .mp3 name clashes with any -o.
  if (names.size() >= 2 && HasMp3Extension(names.back())) {
    if (names.size() > 2) {
      return names.back() + " names one output, but " + std::to_string(names.size() - 1) +
             " inputs were given (use -o FOLDER with several inputs)";
    }
    if (!options->output.empty()) {
      return "the output is named twice: " + names.back() + " and -o " + options->output;
    }
    options->output = names.back();
    options->outputExact = true;
    names.pop_back();
  }
  // What remains are the inputs, possibly none.
  options->inputs = std::move(names);
  return {};
}

// Options that cannot go together. "" or a usage error.
std::string CheckCombinations(const EncodeOptions& options) {
  for (const std::string& input : options.inputs) {
    if (!IsStandardStream(input)) continue;
    // A standard-input input must be the only input, and the output must be a file name or
    // standard output, not a folder or nothing.
    if (options.inputs.size() > 1) {
      return "- (standard input) can only be the one input";
    }
    if (options.output.empty() || NamesFolder(options.output)) {
      return "with - (standard input) as the input, name the output file (or - for standard "
             "output)";
    }
  }
  // --no-tags clashes with every tag option and with ReplayGain, since both write into a tag.
  if (options.noTags && options.HasTags()) return "--no-tags cannot be combined with tag options";
  if (options.noTags && options.replayGain != ReplayGainMode::kOff) {
    return "--no-tags cannot be combined with --replaygain, which writes its items into a tag";
  }
  // --name-format needs a folder output. It is refused when the output is a standard stream or an
  // exact file, or when standard input is the one input.
  if (!options.nameFormat.empty() &&
      (IsStandardStream(options.output) || options.outputExact ||
       (options.inputs.size() == 1 && IsStandardStream(options.inputs.front())))) {
    return "--name-format names files under a folder: give -o FOLDER (not a file name or -)";
  }
  if (options.dryRun && options.HasAction()) {
    return "--dry-run shows what encoding would do; it takes no --set-quality, --configure, "
           "--list-qualities or --version";
  }
  if (options.skipExisting && options.noClobber) {
    return "--skip-existing and --no-clobber ask different things of an existing output; give one";
  }
  // Title and track belong to one file; the other texts may apply to every input.
  if (options.inputs.size() > 1 && (options.texts.title || options.texts.track)) {
    return std::string(options.texts.title ? "--title" : "--track") +
           " names one track, but " + std::to_string(options.inputs.size()) +
           " inputs were given (--artist, --album, --genre, --year and --comment may apply to all)";
  }
  return {};
}

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options) {
  *options = EncodeOptions{};
  ParseState state;
  bool onlyInputs = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An argument shorter than two characters, "-" included, is a name, as is every argument after
    // "--" and every argument not starting with '-'.
    if (onlyInputs || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return "an empty input name";
      names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyInputs = true;
      continue;
    }
    const KnownOption* option = nullptr;
    std::string value;
    std::string shown;
    if (std::string problem = ReadOption(args, &i, options, &option, &value, &shown);
        !problem.empty()) {
      return problem;
    }
    // A lame option that was only noted sets nothing.
    if (option == nullptr) continue;
    if (std::string problem = Apply(*option, shown, value, options, &state); !problem.empty()) {
      return problem;
    }
  }
  // --help returns before the names and combinations are checked, so help is shown even when other
  // options clash.
  if (options->help) return {};
  if (std::string problem = TakeNames(std::move(names), options); !problem.empty()) return problem;
  if (std::string problem = CheckCombinations(*options); !problem.empty()) return problem;
  // A worker gets its files as job messages, so it needs no inputs here.
  if (options->worker) return {};
  // Without inputs, the parse succeeds only when an action such as --version or --list-qualities
  // is given.
  if (options->inputs.empty() && !options->HasAction()) return "no input file given";
  return {};
}

}  // namespace orvane::encode
