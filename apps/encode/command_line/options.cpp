#include "apps/encode/command_line/options.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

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
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last;
}

enum class Kind { kFlag, kValue };

struct KnownOption {
  const char* longName;
  char shortName;  // 0 when there is none
  Kind kind;
};

constexpr KnownOption kOptions[] = {
    {"help", 0, Kind::kFlag},            {"quiet", 'q', Kind::kFlag},
    {"silent", 0, Kind::kFlag},          {"nohist", 0, Kind::kFlag},
    {"skip-existing", 0, Kind::kFlag},   {"no-clobber", 0, Kind::kFlag},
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
};

// lame options that this program cannot honour, and what it offers instead.
struct RefusedOption {
  const char* shown;
  const char* instead;
};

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

bool IsDigit(const std::string& text) {
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

// lame's fractional -V: the nearest whole level (the better one at a tie),
// with a note. "" or a usage error.
std::string WholeVbrLevel(std::string* value, std::vector<std::string>* notes) {
  if (value->find('.') == std::string::npos) return {};
  double level = 0.0;
  const char* first = value->data();
  const char* last = first + value->size();
  const auto [end, ec] = std::from_chars(first, last, level);
  if (ec != std::errc() || end != last || !(level >= 0.0 && level <= 9.0)) {
    return "-V takes a VBR level from 0 (best) to 9, not \"" + *value + "\"";
  }
  const int whole = static_cast<int>(level);
  const int nearest = level - whole > 0.5 ? whole + 1 : whole;
  notes->push_back("-V " + *value + ": the plug-in has whole VBR levels; using -V " +
                   std::to_string(nearest));
  *value = std::to_string(nearest);
  return {};
}

// lame's --tn N or N/M. "" or a usage error.
std::string ParseTrack(const std::string& value, EncodeOptions* o) {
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
    o->trackTotal = total;
  }
  o->track = track;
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
  if (audio::InputAudio::Open(name, &ignored) != nullptr) return false;
  unsigned char head[3] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head)) return in.gcount() == 0;
  const bool id3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
  const bool frameSync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
  return id3 || frameSync;
}

const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& option : kOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& option : kOptions) {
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
  const std::string name = option.longName;
  if (name == "help") o->help = true;
  else if (name == "quiet" || name == "silent") o->quiet = true;
  else if (name == "nohist") {
    // lame's histogram: there is none to turn off.
  } else if (name == "skip-existing") o->skipExisting = true;
  else if (name == "no-clobber") o->noClobber = true;
  else if (name == "dither") o->dither = true;
  else if (name == "allow-lossy") o->allowLossy = true;
  else if (name == "version") o->version = true;
  else if (name == "list-qualities") o->listQualities = true;
  else if (name == "configure") o->configure = true;
  else if (name == "no-tags") o->noTags = true;
  else if (name == "worker") o->worker = true;
  else if (name == "output") {
    if (value.empty()) return "-o needs a non-empty name";
    o->output = value;
  } else if (name == "plugin") {
    if (value.empty()) return "--plugin needs a path";
    o->pluginPath = value;
  } else if (name == "chunk-bytes") {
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
    int32_t row = 0;
    if (!ParseNumber(value, &row) || row < 0 || row >= plugin::kQualityRowCount) {
      return "--set-quality takes a row from 0 to " +
             std::to_string(plugin::kQualityRowCount - 1) + ", not \"" + value + "\"";
    }
    o->setQuality = row;
  } else if (name == "vbr" || name == "bitrate" || name == "preset" || name == "quality") {
    const QualityOption kind = name == "vbr"       ? QualityOption::kVbr
                               : name == "bitrate" ? QualityOption::kBitrate
                               : name == "preset"  ? QualityOption::kPreset
                                                   : QualityOption::kRow;
    std::string level = value;
    if (kind == QualityOption::kVbr) {
      if (std::string problem = WholeVbrLevel(&level, &o->notes); !problem.empty()) return problem;
    }
    int32_t row = 0;
    std::string problem = RowForOption(kind, level, &row);
    if (!problem.empty()) return problem;
    const std::string given = shown + " " + value;
    if (o->runQuality && *o->runQuality != row) {
      return state->qualityShown + " and " + given + " choose different qualities; give one";
    }
    o->runQuality = row;
    state->qualityShown = given;
  } else if (name == "replaygain") {
    if (value != "track" && value != "album") {
      return "--replaygain takes track or album, not \"" + value + "\"";
    }
    o->replayGain = value == "track" ? ReplayGainMode::kTrack : ReplayGainMode::kAlbum;
  } else if (name == "tn") {
    return ParseTrack(value, o);
  } else if (name == "genre" || name == "tg") {
    std::string text;
    if (std::string problem = GenreText(value, &text); !problem.empty()) return problem;
    o->genre = text;
  } else if (name == "track") {
    int32_t track = 0;
    if (!ParseNumber(value, &track)) {
      return "--track takes a whole number (32-bit), not \"" + value + "\"";
    }
    o->track = track;
  } else {
    std::optional<std::string>* field = name == "title" || name == "tt"    ? &o->title
                                        : name == "artist" || name == "ta" ? &o->artist
                                        : name == "album" || name == "tl"  ? &o->album
                                        : name == "year" || name == "ty"   ? &o->year
                                                                           : &o->comment;
    *field = value;
  }
  return {};
}

}  // namespace

std::string GenreText(const std::string& value, std::string* text) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto narrow = [](const char16_t* wide) {
    std::string out;
    for (; *wide != 0; ++wide) out += static_cast<char>(*wide);
    return out;
  };
  int32_t number = 0;
  if (ParseNumber(value, &number)) {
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

std::string ParseOptions(const std::vector<std::string>& args, EncodeOptions* options) {
  *options = EncodeOptions{};
  ParseState state;
  bool onlyInputs = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyInputs || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return "an empty input name";
      names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyInputs = true;
      continue;
    }
    if (arg == "-h") {
      options->notes.push_back("-h" + std::string(kEncoderQualityNote) + " (--help shows help)");
      continue;
    }
    if (arg.compare(0, 2, "-q") == 0 &&
        (IsDigit(arg.substr(2)) || (arg == "-q" && i + 1 < args.size() && IsDigit(args[i + 1])))) {
      const std::string level = arg.size() > 2 ? arg.substr(2) : args[++i];
      options->notes.push_back("-q " + level + kEncoderQualityNote + " (-q alone or --quiet is quiet)");
      continue;
    }
    const KnownOption* option = nullptr;
    std::string value;
    bool inlineValue = false;
    std::string shown;
    if (arg[1] == '-') {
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
      option = FindShort(arg[1]);
      shown = arg.substr(0, 2);
      if (arg.size() > 2) {
        value = arg.substr(2);
        inlineValue = true;
      }
    }
    if (option == nullptr) {
      if (const RefusedOption* refused = FindRefused(shown); refused != nullptr) {
        return shown + " (as in lame) cannot be honoured: " + refused->instead;
      }
      return "unknown option " + shown;
    }
    if (option->kind == Kind::kFlag && inlineValue) return shown + " takes no value";
    if (option->kind == Kind::kValue && !inlineValue) {
      if (i + 1 >= args.size()) return shown + " needs a value";
      value = args[++i];
    }
    std::string problem = Apply(*option, shown, value, options, &state);
    if (!problem.empty()) return problem;
  }
  if (options->help) return {};
  // As with lame, a second name ending in ".mp3" is the output, and so is
  // the second of two names that is not an audio file, whatever its name
  // (unless it is a file of another kind that replacing would lose).
  if (names.size() == 2 && options->output.empty() && IsStandardStream(names.back())) {
    options->output = names.back();
    names.pop_back();
  }
  if (names.size() == 2 && options->output.empty() && !HasMp3Extension(names.back()) &&
      IsSecondNameOutput(names.back())) {
    options->output = names.back();
    options->outputExact = !NamesFolder(names.back());
    names.pop_back();
  }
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
  options->inputs = std::move(names);
  for (const std::string& input : options->inputs) {
    if (!IsStandardStream(input)) continue;
    if (options->inputs.size() > 1) {
      return "- (standard input) can only be the one input";
    }
    if (options->output.empty() || NamesFolder(options->output)) {
      return "with - (standard input) as the input, name the output file (or - for standard "
             "output)";
    }
  }
  if (options->noTags && options->HasTags()) return "--no-tags cannot be combined with tag options";
  if (options->noTags && options->replayGain != ReplayGainMode::kOff) {
    return "--no-tags cannot be combined with --replaygain, which writes its items into a tag";
  }
  if (options->skipExisting && options->noClobber) {
    return "--skip-existing and --no-clobber ask different things of an existing output; give one";
  }
  if (options->inputs.size() > 1 && (options->title || options->track)) {
    return std::string(options->title ? "--title" : "--track") +
           " names one track, but " + std::to_string(options->inputs.size()) +
           " inputs were given (--artist, --album, --genre, --year and --comment may apply to all)";
  }
  if (options->worker) return {};
  if (options->inputs.empty() && !options->HasAction()) return "no input file given";
  return {};
}

std::string UsageText() {
  return std::string("usage: orvane-encode [options] INPUT [OUTPUT]\n"
                     "       orvane-encode [options] INPUT... [-o FOLDER]\n"
                     "       orvane-encode [options] FOLDER... -o OUTFOLDER\n"
                     "Encodes audio files to MP3 through the Orvane MP3 plug-in.\n") +
         audio::kInputFormatsText +
         "\n"
         "Quality for this run (the stored choice stays as it is):\n"
         "  -V N                  VBR level 0 (best) to 9, as lame -q 2 -V N; a fractional\n"
         "                        level (-V 2.5) takes the nearest whole one\n"
         "  -b KBPS               constant bitrate: 32 40 48 56 64 80 96 112 128 160\n"
         "                        192 224 256 320 (as lame -q 2 -b KBPS)\n"
         "      --preset NAME     medium, standard, extreme or insane, as lame --preset\n"
         "      --quality ROW     a row of --list-qualities (0-27)\n"
         "                        default: the stored choice; with none stored row 25,\n"
         "                        Preset Standard (the same as lame --preset standard)\n"
         "                        lame's -h and -q N are taken with a note: the row\n"
         "                        fixes the encoder's quality\n"
         "      --dither          TPDF dither when reducing deeper inputs to 16 bits\n"
         "                        (default: rounding; silence stays silence)\n"
         "\n"
         "Output:\n"
         "  OUTPUT                with one input, a second name that is not an audio\n"
         "                        file is the output, written under exactly that name\n"
         "  -                     as the input: the audio read from standard input\n"
         "                        (copied whole first; the output must be named); as\n"
         "                        the output (-o - too): the MP3 written to\n"
         "                        standard output once it is whole (the summary then\n"
         "                        goes to standard error)\n"
         "  -o, --output NAME     the output (\"NAME.mp3\" or \"NAME\" both give NAME.mp3;\n"
         "                        one input), or a folder (any number; NAME/ is made\n"
         "                        when missing)\n"
         "                        default: each input's name with \".mp3\"\n"
         "      --skip-existing   leave an output that exists and is newer than its input\n"
         "      --no-clobber      never replace an output (the file counts as failed)\n"
         "                        default: replace it, as lame does; an output is only\n"
         "                        replaced once the new one is whole\n"
         "      --allow-lossy     encode Vorbis, Opus or MP3 inputs again\n"
         "  FOLDER                walked to its depth and mirrored under -o OUTFOLDER:\n"
         "                        audio is encoded, MP3 files and cover images (cover,\n"
         "                        folder, front) are copied as they are, other lossy\n"
         "                        audio is skipped with a note (unless --allow-lossy);\n"
         "                        with --replaygain album each folder is one album\n"
         "  -j, --jobs N          files encoded at once (default: one per core)\n"
         "\n"
         "Tags (the APEv2 tag at the end and an ID3v2 tag at the start, written when\n"
         "there is anything to tag):\n"
         "      --title TEXT      (--tt) one input only\n"
         "      --track N         one input only; --tn N or N/M\n"
         "      --artist TEXT     (--ta) these apply to every input\n"
         "      --album TEXT      (--tl)\n"
         "      --genre TEXT      (--tg) a name, or an ID3v1 genre number 0-147\n"
         "      --year TEXT       (--ty)\n"
         "      --comment TEXT    (--tc)\n"
         "      --cover FILE      (--ti) the front cover, a JPEG or PNG file (told by\n"
         "                        its bytes; anything else is refused)\n"
         "                        default: the inputs' own tags and front cover are\n"
         "                        carried over (FLAC, Ogg, AIFF, WAV), or a cover,\n"
         "                        folder or front .jpg/.jpeg/.png beside the input, in\n"
         "                        any case; the options above win over them\n"
         "      --cover-max-size PX\n"
         "                        scale a cover larger than PX pixels down (aspect\n"
         "                        kept, made a JPEG); default: as it is\n"
         "      --cover-max-bytes N\n"
         "                        scale a cover of more than N bytes down until it fits\n"
         "                        (a JPEG); default: as it is, with a warning above 1 MiB\n"
         "      --no-source-tags  carry nothing over from the inputs\n"
         "      --no-tags         write no tag at all\n"
         "      --tags both|ape|id3v2\n"
         "                        the kinds of tag to write (default: both); lame's\n"
         "                        --id3v2-only is id3v2, --add-id3v2 is both\n"
         "      --id3v2-version 3|4\n"
         "                        ID3v2.3 (the default; UTF-16 text) or ID3v2.4 (UTF-8)\n"
         "      --replaygain track|album\n"
         "                        measure the loudness (EBU R128, true peak) of what is\n"
         "                        encoded and add REPLAYGAIN_TRACK_GAIN and _PEAK to\n"
         "                        each file; album adds REPLAYGAIN_ALBUM_GAIN and _PEAK\n"
         "                        for all the inputs as one album (written only when\n"
         "                        every input was encoded)\n"
         "\n"
         "Other:\n"
         "      --chunk-bytes N   bytes handed to the plug-in per call (default 8192,\n"
         "                        rounded down to whole frames)\n"
         "      --plugin PATH     the plug-in module (default: beside this program)\n"
         "  -q, --quiet, --silent no progress line, no summary\n"
         "      --nohist          accepted for lame's sake; does nothing\n"
         "      --version         print the versions of this program, the plug-in and\n"
         "                        the encoder library\n"
         "      --list-qualities  print the 28 quality rows and their lame options,\n"
         "                        the stored one marked\n"
         "      --set-quality N   store row N (0-27) as the quality in force\n"
         "      --configure       open the plug-in's quality dialog\n"
         "      --help            this text\n"
         "lame options that the plug-in cannot honour (resampling, ABR, channel modes,\n"
         "filters) are refused with a sentence that says what there is instead.\n"
         "\n"
         "Exit status: 0 done, 1 an input or the plug-in failed (also when a finished\n"
         "file's tag could not be written), 2 bad usage, 130 interrupted (the file\n"
         "being encoded is removed; an earlier file of its name is kept).\n";
}

}  // namespace orvane::encode
