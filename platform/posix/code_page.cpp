// The ANSI conversions on POSIX. "ANSI" is the locale's character set, read
// with nl_langinfo(CODESET) and never changed here (the library does not call
// setlocale); the plain C/POSIX locale counts as UTF-8, the usual encoding of
// file names today. A test may pin Windows-1252 or UTF-8 instead. UTF-8 and
// Windows-1252 are converted without iconv (UTF-8 by the one full codec of
// unicode.h), other sets through it. File names have a pair of their own at
// the end, which keeps every byte of a name.
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/file_name_code_page.h"
#include "platform/posix/code_page_iconv.h"
#include "platform/text_convert.h"
#include "platform/unicode.h"
#include "platform/utf8_name.h"
#include "platform/windows1252.h"

namespace orvane::platform {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kWindows1252 = "WINDOWS-1252";
constexpr char16_t kReplacementUnit = 0xFFFD;

std::string AnsiCharset() {
  switch (const uint32_t pinned = AnsiCodePage()) {
    case kCodePageActive: break;
    case kCodePageWindows1252: return kWindows1252;
    case kCodePageUtf8: return "UTF-8";
    default: return "CP" + std::to_string(pinned);
  }
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "C") == 0 ||
      std::strcmp(codeset, "POSIX") == 0) {
    return "UTF-8";
  }
  return codeset;
}

// The locale may name the set either way.
bool IsWindows1252(const char* charset) {
  return strcasecmp(charset, kWindows1252) == 0 || strcasecmp(charset, "CP1252") == 0;
}

bool IsUtf8(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// The five bytes that Windows-1252 leaves undefined. Windows maps them to the
// C1 controls of the same value; iconv refuses them. We map them as Windows
// does, so that both platforms agree and such bytes survive a round trip.
bool IsUndefinedIn1252(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

enum class Direction { kToWide, kFromWide };

// Opening a descriptor costs iconv's set-up and several allocations, and a
// tag's commit converts each item name twice; so descriptors are kept for
// reuse, a few per direction and set. The plug-in may be called from several
// threads and a descriptor serves one conversion at a time: a conversion takes
// one out of the cache under the lock and gives it back afterwards. No
// thread_local: its destructors would pin the plug-in in memory after unload.
class IconvCache {
 public:
  static constexpr size_t kSlots = 8;
  static constexpr size_t kNameBytes = 32;

  constexpr IconvCache() = default;
  ~IconvCache() {
    for (Slot& slot : slots_) {
      if (slot.cd != nullptr) iconv_close(static_cast<iconv_t>(slot.cd));
    }
  }
  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;

  // An idle descriptor for the pair, or null.
  void* Take(const char* charset, Direction direction) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_) {
      if (slot.cd != nullptr && slot.direction == direction &&
          std::strcmp(slot.charset, charset) == 0) {
        return std::exchange(slot.cd, nullptr);
      }
    }
    return nullptr;
  }

  // Keeps cd for the next conversion; false when the cache has no room (or
  // the set's name is too long to keep), and the caller closes it.
  bool Give(const char* charset, Direction direction, void* cd) {
    const size_t length = std::strlen(charset);
    if (length == 0 || length >= kNameBytes) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_) {
      if (slot.cd != nullptr) continue;
      std::memcpy(slot.charset, charset, length + 1);
      slot.direction = direction;
      slot.cd = cd;
      return true;
    }
    return false;
  }

 private:
  struct Slot {
    char charset[kNameBytes] = {};
    Direction direction = Direction::kToWide;
    void* cd = nullptr;
  };
  std::mutex mutex_;
  Slot slots_[kSlots];
};

constinit IconvCache IconvDescriptors;

// A descriptor lent by the cache (or newly opened) for one conversion, given
// back at the end of its scope. A set that iconv does not know gets UTF-8's
// descriptor instead; empty only when iconv knows neither.
class IconvLease {
 public:
  IconvLease(const char* charset, Direction direction) : direction_(direction) {
    if (!Acquire(charset)) Acquire("UTF-8");
  }
  ~IconvLease() {
    if (cd_ == nullptr) return;
    if (!IconvDescriptors.Give(charset_, direction_, cd_)) iconv_close(static_cast<iconv_t>(cd_));
  }
  IconvLease(const IconvLease&) = delete;
  IconvLease& operator=(const IconvLease&) = delete;

  explicit operator bool() const { return cd_ != nullptr; }
  iconv_t get() const { return static_cast<iconv_t>(cd_); }

 private:
  bool Acquire(const char* charset) {
    const size_t length = std::strlen(charset);
    // A name too long to keep is converted with a descriptor of its own
    // (Give refuses it), which an empty name here makes sure of.
    if (length < IconvCache::kNameBytes) {
      std::memcpy(charset_, charset, length + 1);
      cd_ = IconvDescriptors.Take(charset, direction_);
    } else {
      charset_[0] = 0;
    }
    if (cd_ != nullptr) {
      // The last conversion may have ended inside a shift sequence.
      iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
      return true;
    }
    const iconv_t cd = direction_ == Direction::kToWide ? iconv_open(kUtf16, charset)
                                                        : iconv_open(charset, kUtf16);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    cd_ = cd;
    return true;
  }

  char charset_[IconvCache::kNameBytes] = {};
  Direction direction_;
  void* cd_ = nullptr;
};

// Runs iconv over the whole input, appending to out. onInvalid is called at an
// input position that cannot be converted (or that ends cut short), with the
// input bytes left from there; it appends a stand-in and returns how many
// input bytes to skip.
template <typename Out, typename OnInvalid>
void Convert(iconv_t cd, const char* input, size_t inputBytes, Out* out, OnInvalid onInvalid) {
  using Unit = typename Out::value_type;
  Unit chunk[256];
  char* in = const_cast<char*>(input);
  size_t inLeft = inputBytes;
  for (;;) {
    char* outPtr = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof chunk;
    // Once all input is consumed, a call without input flushes the shift
    // state of a stateful encoding.
    const bool flushing = inLeft == 0;
    const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                               : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out->append(chunk, static_cast<size_t>(outPtr - reinterpret_cast<char*>(chunk)) / sizeof(Unit));
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) return;
      continue;
    }
    if (error == E2BIG) continue;
    if (flushing) return;
    // EILSEQ, or EINVAL for a sequence cut short at the end: substitute and go on.
    const size_t skip =
        std::min(inLeft, onInvalid(reinterpret_cast<const unsigned char*>(in), inLeft, out));
    in += skip;
    inLeft -= skip;
  }
}

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

char16_t UnitAt(const unsigned char* at) {
  char16_t unit;
  std::memcpy(&unit, at, sizeof unit);
  return unit;
}

// What a name's byte that does not decode becomes: its escape, or for the
// five holes of Windows-1252 the unit Windows gives them, as in AnsiToWide.
// A byte below 0x80 has no escape; it comes back only through the fallback
// of AnsiNameToWide.
char16_t NameByteUnit(unsigned char byte, bool is1252) {
  if (is1252 && IsUndefinedIn1252(byte)) return byte;
  return byte >= 0x80 ? static_cast<char16_t>(kEscapeBase + byte) : kReplacementUnit;
}

// A name's bytes under the locale's set: what decodes becomes its
// characters, every other byte its escape.
std::u16string DecodeName(const char* name, size_t bytes, const std::string& charset) {
  if (IsUtf8(charset)) return Utf8NameToWide(std::string_view(name, bytes));
  std::u16string result;
  result.reserve(bytes);
  const IconvLease cd(charset.c_str(), Direction::kToWide);
  if (!cd) {
    for (size_t i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(name[i]);
      result.push_back(b < 0x80 ? static_cast<char16_t>(b) : NameByteUnit(b, false));
    }
    return result;
  }
  const bool is1252 = IsWindows1252(charset.c_str());
  Convert(cd.get(), name, bytes, &result,
          [is1252](const unsigned char* at, size_t, std::u16string* out) {
            out->push_back(NameByteUnit(*at, is1252));
            return size_t{1};
          });
  return result;
}

// Every byte 0x80-0xFF escaped, ASCII as itself.
std::u16string EscapeAllNonAscii(const char* name, size_t bytes) {
  std::u16string result;
  result.reserve(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    result.push_back(b >= 0x80 ? static_cast<char16_t>(kEscapeBase + b) : static_cast<char16_t>(b));
  }
  return result;
}

// What a name's unit that the set cannot take becomes; appends it and
// returns the input bytes it used. A lone escape is the byte it stands for;
// the low half of a pair is no escape, and a pair that the set lacks becomes
// a '?' for each half, as in WideToAnsi.
size_t NameUnitBytes(const unsigned char* at, size_t left, bool is1252, std::string* out) {
  const char16_t unit = UnitAt(at);
  if (unit >= kFirstEscape && unit <= kLastEscape) {
    out->push_back(static_cast<char>(unit - kEscapeBase));
    return sizeof(char16_t);
  }
  if (IsHighSurrogate(unit) && left >= 2 * sizeof(char16_t) &&
      IsLowSurrogate(UnitAt(at + sizeof(char16_t)))) {
    out->append(2, '?');
    return 2 * sizeof(char16_t);
  }
  out->push_back(is1252 && IsUndefinedIn1252(unit) ? static_cast<char>(unit) : '?');
  return sizeof(char16_t);
}

// One step of UTF-16 to UTF-8 the way iconv takes it, from text[at]: puts
// its bytes in out and returns how many, with *used the units it took. A
// pair becomes four bytes, a surrogate without its other half '?'.
size_t Utf8Step(const char16_t* text, size_t at, size_t units, char out[4], size_t* used) {
  char32_t point = 0;
  *used = DecodeUtf16(std::u16string_view(text, units), at, &point);
  if (IsSurrogate(point)) {
    out[0] = '?';
    return 1;
  }
  return EncodeUtf8(point, out);
}

// WideToAnsi for a UTF-8 locale, written out because UTF-8 is the usual set
// and a tag's commit converts every item name: iconv costs about ten times as
// much for these few units. Measured first, so that a short result stays in
// the string's own buffer.
std::string WideToUtf8Strict(const char16_t* text, size_t units) {
  char step[4];
  size_t used = 0;
  size_t bytes = 0;
  for (size_t at = 0; at < units; at += used) {
    bytes += Utf8Step(text, at, units, step, &used);
  }
  std::string out;
  out.reserve(bytes);
  for (size_t at = 0; at < units; at += used) {
    out.append(step, Utf8Step(text, at, units, step, &used));
  }
  return out;
}

}  // namespace

std::string WideToAnsiThroughIconv(const char16_t* text, const char* charset) {
  if (text == nullptr) return std::string();
  const size_t units = std::char_traits<char16_t>::length(text);
  if (units == 0) return std::string();
  const IconvLease cd(charset, Direction::kFromWide);
  if (!cd) return WideToUtf8Strict(text, units);
  const bool is1252 = IsWindows1252(charset);
  std::string result;
  result.reserve(units * 2);
  Convert(cd.get(), reinterpret_cast<const char*>(text),
          units * sizeof(char16_t), &result, [is1252](const unsigned char* at, size_t, std::string* out) {
            char16_t unit;
            std::memcpy(&unit, at, sizeof unit);
            // One unit at a time: each half of an unconvertible pair becomes
            // its own '?', as on Windows.
            out->push_back(is1252 && IsUndefinedIn1252(unit) ? static_cast<char>(unit) : '?');
            return sizeof(char16_t);
          });
  return result;
}

std::string WideToAnsi(const char16_t* text) {
  if (text == nullptr) return std::string();
  const size_t units = std::char_traits<char16_t>::length(text);
  if (units == 0) return std::string();
  const std::string charset = AnsiCharset();
  // The two common sets without iconv, with the same results.
  if (IsUtf8(charset)) return WideToUtf8Strict(text, units);
  if (IsWindows1252(charset.c_str())) return WideToWindows1252(text);
  return WideToAnsiThroughIconv(text, charset.c_str());
}

std::u16string AnsiToWide(const char* text) {
  if (text == nullptr) return std::u16string();
  const size_t bytes = std::char_traits<char>::length(text);
  if (bytes == 0) return std::u16string();
  const std::string charset = AnsiCharset();
  // UTF-8, the usual set, through the one full decoder, as iconv would.
  if (IsUtf8(charset)) return Utf8TextToWide(std::string_view(text, bytes));
  const IconvLease cd(charset.c_str(), Direction::kToWide);
  if (!cd) return Utf8TextToWide(std::string_view(text, bytes));
  const bool is1252 = IsWindows1252(charset.c_str());
  std::u16string result;
  result.reserve(bytes);
  Convert(cd.get(), text, bytes, &result,
          [is1252](const unsigned char* at, size_t, std::u16string* out) {
            // A byte that is no character in the set becomes U+FFFD, as
            // Windows' UTF-8 conversion does; the next byte starts afresh.
            out->push_back(is1252 && IsUndefinedIn1252(*at) ? static_cast<char16_t>(*at)
                                                            : kReplacementUnit);
            return size_t{1};
          });
  return result;
}

std::string WideToAnsiName(const char16_t* name) {
  if (name == nullptr) return std::string();
  const size_t units = std::char_traits<char16_t>::length(name);
  if (units == 0) return std::string();
  const std::string charset = AnsiCharset();
  if (IsUtf8(charset)) return WideNameToUtf8(std::u16string_view(name, units));
  std::string result;
  result.reserve(units * 2);
  const IconvLease cd(charset.c_str(), Direction::kFromWide);
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  const size_t size = units * sizeof(char16_t);
  if (!cd) {
    for (size_t at = 0; at < size;) {
      const char16_t unit = UnitAt(bytes + at);
      if (unit < 0x80) {
        result.push_back(static_cast<char>(unit));
        at += sizeof(char16_t);
      } else {
        at += NameUnitBytes(bytes + at, size - at, false, &result);
      }
    }
    return result;
  }
  const bool is1252 = IsWindows1252(charset.c_str());
  Convert(cd.get(), reinterpret_cast<const char*>(name), size, &result,
          [is1252](const unsigned char* at, size_t left, std::string* out) {
            return NameUnitBytes(at, left, is1252, out);
          });
  return result;
}

std::u16string AnsiNameToWide(const char* name) {
  if (name == nullptr) return std::u16string();
  const size_t bytes = std::char_traits<char>::length(name);
  if (bytes == 0) return std::u16string();
  std::u16string wide = DecodeName(name, bytes, AnsiCharset());
  // Some sets decode two byte strings to the same characters, or carry a
  // shift state; a name that would not come back byte for byte keeps only
  // its ASCII as characters.
  if (WideToAnsiName(wide.c_str()) != std::string_view(name, bytes)) {
    wide = EscapeAllNonAscii(name, bytes);
  }
  return wide;
}

}  // namespace orvane::platform
