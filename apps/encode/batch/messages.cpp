/*
 * Turns each message kind into a field list for EncodeMessage and back. Every builder has a parser
 * that checks the kind word and the field count, then reads each field back into the same types.
 * Flags travel as "0" or "1", absent numbers as an empty field, and texts as "-" for none or "+"
 * and the text, so an empty text and no text stay apart. A parser returns false at the first field
 * that does not read back, and its output arguments may then be partly filled.
 */
#include "apps/encode/batch/messages.h"

#include <charconv>
#include <iterator>

#include "apps/encode/batch/protocol.h"

namespace orvane::encode {
namespace {

// Reads the whole of text as one T. An empty text, a trailing or leading blank, a leading '+', a
// value out of T's range or, for unsigned T, a leading '-' all give false: "12" gives 12, while
// "12 " and "" fail.
template <typename T>
bool Number(const std::string& text, T* value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// "-" for none, "+" and the text for a text.
std::string Optional(const std::optional<std::string>& text) { return text ? "+" + *text : "-"; }

// Undoes Optional: "-" clears the text and "+" followed by anything sets it, so "+" alone gives an
// empty text; any other field, the empty field included, is malformed.
bool ParseOptional(const std::string& field, std::optional<std::string>* text) {
  if (field == "-") {
    text->reset();
    return true;
  }
  if (field.empty() || field[0] != '+') return false;
  *text = field.substr(1);
  return true;
}

// The size is tested first, so fields[0] is read only when count fields are there; every count
// used here is at least 4.
bool Is(const Fields& fields, const char* kind, size_t count) {
  return fields.size() == count && fields[0] == kind;
}

// Indexed by ReplayGainMode's value both ways: SetupMessage writes kReplayGainWords[mode] and
// ParseReplayGain casts the index back. The words must therefore stay in the enum's order.
constexpr const char* kReplayGainWords[] = {"off", "track", "album"};

bool ParseReplayGain(const std::string& field, ReplayGainMode* mode) {
  for (size_t i = 0; i < std::size(kReplayGainWords); ++i) {
    if (field == kReplayGainWords[i]) {
      *mode = static_cast<ReplayGainMode>(i);
      return true;
    }
  }
  return false;
}

// Lowercase only, to match HexDigit below, which refuses 'A' to 'F' in a samples field.
constexpr char kHexDigits[] = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// 18 fields in a fixed order that ParseSetup reads by position: the texts at 6 to 11, the
// ReplayGain word at 12, the track total at 13 and four flags at 14 to 17. A field added here
// needs its count and position changed in ParseSetup too.
std::string SetupMessage(const BatchSettings& s) {
  return EncodeMessage({"setup", s.pluginPath, std::to_string(s.chunkBytes),
                        s.runQuality ? std::to_string(*s.runQuality) : "", s.tags ? "1" : "0",
                        s.texts.track ? std::to_string(*s.texts.track) : "", Optional(s.texts.title),
                        Optional(s.texts.artist), Optional(s.texts.album), Optional(s.texts.genre), Optional(s.texts.year),
                        Optional(s.texts.comment),
                        kReplayGainWords[static_cast<size_t>(s.replayGain)],
                        s.texts.trackTotal ? std::to_string(*s.texts.trackTotal) : "", s.dither ? "1" : "0",
                        s.allowLossy ? "1" : "0", s.allowDamaged ? "1" : "0",
                        s.downmix ? "1" : "0"});
}

// Starts from default settings so that nothing from an earlier value of *s survives. An empty
// quality or track field leaves that optional unset. Numbers and flags are checked before the
// texts, and the ReplayGain word last.
bool ParseSetup(const Fields& f, BatchSettings* s) {
  if (!Is(f, "setup", 18)) return false;
  *s = BatchSettings{};
  s->pluginPath = f[1];
  if (!Number(f[2], &s->chunkBytes)) return false;
  if (!f[3].empty()) {
    int32_t row = 0;
    if (!Number(f[3], &row)) return false;
    s->runQuality = row;
  }
  if (f[4] != "0" && f[4] != "1") return false;
  s->tags = f[4] == "1";
  if (!f[5].empty()) {
    int32_t track = 0;
    if (!Number(f[5], &track)) return false;
    s->texts.track = track;
  }
  if (!f[13].empty()) {
    int32_t total = 0;
    if (!Number(f[13], &total)) return false;
    s->texts.trackTotal = total;
  }
  if ((f[14] != "0" && f[14] != "1") || (f[15] != "0" && f[15] != "1")) return false;
  s->dither = f[14] == "1";
  s->allowLossy = f[15] == "1";
  if ((f[16] != "0" && f[16] != "1") || (f[17] != "0" && f[17] != "1")) return false;
  s->allowDamaged = f[16] == "1";
  s->downmix = f[17] == "1";
  return ParseOptional(f[6], &s->texts.title) && ParseOptional(f[7], &s->texts.artist) &&
         ParseOptional(f[8], &s->texts.album) && ParseOptional(f[9], &s->texts.genre) &&
         ParseOptional(f[10], &s->texts.year) && ParseOptional(f[11], &s->texts.comment) &&
         ParseReplayGain(f[12], &s->replayGain);
}

std::string JobMessage(size_t index, const std::string& input, const std::string& target) {
  return EncodeMessage({"job", std::to_string(index), input, target});
}

// The index must be a whole unsigned number; input and target are taken as they are, empty ones
// included.
bool ParseJob(const Fields& f, size_t* index, std::string* input, std::string* target) {
  if (!Is(f, "job", 4) || !Number(f[1], index)) return false;
  *input = f[2];
  *target = f[3];
  return true;
}

std::string ProgressMessage(size_t index, uint64_t frames, uint32_t rate) {
  return EncodeMessage(
      {"progress", std::to_string(index), std::to_string(frames), std::to_string(rate)});
}

bool ParseProgress(const Fields& f, size_t* index, uint64_t* frames, uint32_t* rate) {
  return Is(f, "progress", 4) && Number(f[1], index) && Number(f[2], frames) &&
         Number(f[3], rate);
}

std::string SamplesMessage(size_t index, uint32_t rate, uint16_t channels, const int16_t* samples,
                           size_t frames) {
  // Each sample becomes four hex digits, low byte first: 0x1234 is written "3412" and -1 (0xFFFF)
  // "ffff", so two stereo frames make 16 digits.
  const size_t count = frames * channels;
  std::string hex(count * 4, '0');
  for (size_t i = 0; i < count; ++i) {
    // Little-endian bytes, each as two digits.
    const auto bits = static_cast<uint16_t>(samples[i]);
    hex[i * 4 + 0] = kHexDigits[(bits >> 4) & 0xF];
    hex[i * 4 + 1] = kHexDigits[bits & 0xF];
    hex[i * 4 + 2] = kHexDigits[(bits >> 12) & 0xF];
    hex[i * 4 + 3] = kHexDigits[(bits >> 8) & 0xF];
  }
  return EncodeMessage({"samples", std::to_string(index), std::to_string(rate),
                        std::to_string(channels), hex});
}

bool ParseSamples(const Fields& f, size_t* index, uint32_t* rate, uint16_t* channels,
                  std::vector<int16_t>* samples) {
  // A zero channel count is refused before it is used as a divisor.
  if (!Is(f, "samples", 5) || !Number(f[1], index) || !Number(f[2], rate) ||
      !Number(f[3], channels) || *channels == 0) {
    return false;
  }
  const std::string& hex = f[4];
  // The digit count must be a multiple of four per channel, so only whole frames pass: with 2
  // channels, 16 digits are accepted and 12 are not. An empty chunk passes and yields no samples.
  if (hex.size() % (size_t{4} * *channels) != 0) return false;
  samples->resize(hex.size() / 4);
  for (size_t i = 0; i < samples->size(); ++i) {
    uint16_t bits = 0;
    // Reads the high byte's digits (positions 2 and 3) before the low byte's (0 and 1), undoing
    // SamplesMessage: "3412" gives 0x1234.
    for (const size_t at : {2, 3, 0, 1}) {
      const int digit = HexDigit(hex[i * 4 + at]);
      if (digit < 0) return false;
      bits = static_cast<uint16_t>(bits << 4 | digit);
    }
    (*samples)[i] = static_cast<int16_t>(bits);
  }
  return true;
}

std::string DoneMessage(size_t index, const EncodeResult& r, int32_t row) {
  // The 13 fixed fields come first and any number of warnings follow them, which is why ParseDone
  // asks for at least 13 fields rather than an exact count.
  Fields fields = {"done",
                   std::to_string(index),
                   r.ok ? "1" : "0",
                   r.interrupted ? "1" : "0",
                   r.error,
                   r.outputPath,
                   std::to_string(r.frames),
                   std::to_string(r.sampleRate),
                   std::to_string(r.outputRate),
                   std::to_string(r.channels),
                   std::to_string(r.outputBytes),
                   std::to_string(row),
                   std::to_string(r.audioBytes)};
  fields.insert(fields.end(), r.warnings.begin(), r.warnings.end());
  return EncodeMessage(fields);
}

bool ParseDone(const Fields& f, size_t* index, EncodeResult* r, int32_t* row) {
  constexpr size_t kFixed = 13;
  if (f.size() < kFixed || f[0] != "done") return false;
  *r = EncodeResult{};
  if (!Number(f[1], index) || (f[2] != "0" && f[2] != "1") || (f[3] != "0" && f[3] != "1")) {
    return false;
  }
  r->ok = f[2] == "1";
  r->interrupted = f[3] == "1";
  r->error = f[4];
  r->outputPath = f[5];
  // Every field past the fixed 13 is one warning; when there are none, the list is empty.
  r->warnings.assign(f.begin() + kFixed, f.end());
  return Number(f[6], &r->frames) && Number(f[7], &r->sampleRate) &&
         Number(f[8], &r->outputRate) && Number(f[9], &r->channels) &&
         Number(f[10], &r->outputBytes) && Number(f[11], row) && Number(f[12], &r->audioBytes);
}

}  // namespace orvane::encode
