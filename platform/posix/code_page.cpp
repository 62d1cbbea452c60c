// The ANSI conversions on POSIX. "ANSI" is the locale's character set, read
// with nl_langinfo(CODESET) and never changed here (the library does not call
// setlocale); the plain C/POSIX locale counts as UTF-8, the usual encoding of
// file names today. A test may pin Windows-1252 or UTF-8 instead.
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/text_convert.h"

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
bool IsWindows1252(const std::string& charset) {
  return strcasecmp(charset.c_str(), kWindows1252) == 0 ||
         strcasecmp(charset.c_str(), "CP1252") == 0;
}

// The five bytes that Windows-1252 leaves undefined. Windows maps them to the
// C1 controls of the same value; iconv refuses them. We map them as Windows
// does, so that both platforms agree and such bytes survive a round trip.
bool IsUndefinedIn1252(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// Opens a conversion; empty when iconv does not know a set (the callers then
// let UTF-8 stand in for it).
IconvHandle OpenIconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return IconvHandle();
  return IconvHandle(cd);
}

// Runs iconv over the whole input, appending to out. onInvalid is called at an
// input position that cannot be converted (or that ends cut short); it
// appends a stand-in and returns how many input bytes to skip.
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
    const size_t skip = std::min(inLeft, onInvalid(reinterpret_cast<const unsigned char*>(in), out));
    in += skip;
    inLeft -= skip;
  }
}

}  // namespace

std::string WideToAnsi(const char16_t* text) {
  if (text == nullptr) return std::string();
  const size_t units = std::char_traits<char16_t>::length(text);
  if (units == 0) return std::string();
  const std::string charset = AnsiCharset();
  IconvHandle cd = OpenIconv(charset.c_str(), kUtf16);
  if (!cd) cd = OpenIconv("UTF-8", kUtf16);
  if (!cd) return WideToUtf8(text);
  const bool is1252 = IsWindows1252(charset);
  std::string result;
  result.reserve(units * 2);
  Convert(static_cast<iconv_t>(cd.get()), reinterpret_cast<const char*>(text),
          units * sizeof(char16_t), &result, [is1252](const unsigned char* at, std::string* out) {
            char16_t unit;
            std::memcpy(&unit, at, sizeof unit);
            // One unit at a time: each half of an unconvertible pair becomes
            // its own '?', as on Windows.
            out->push_back(is1252 && IsUndefinedIn1252(unit) ? static_cast<char>(unit) : '?');
            return sizeof(char16_t);
          });
  return result;
}

std::u16string AnsiToWide(const char* text) {
  if (text == nullptr) return std::u16string();
  const size_t bytes = std::char_traits<char>::length(text);
  if (bytes == 0) return std::u16string();
  const std::string charset = AnsiCharset();
  IconvHandle cd = OpenIconv(kUtf16, charset.c_str());
  if (!cd) cd = OpenIconv(kUtf16, "UTF-8");
  if (!cd) return Utf8ToWide(text);
  const bool is1252 = IsWindows1252(charset);
  std::u16string result;
  result.reserve(bytes);
  Convert(static_cast<iconv_t>(cd.get()), text, bytes, &result,
          [is1252](const unsigned char* at, std::u16string* out) {
            // A byte that is no character in the set becomes U+FFFD, as
            // Windows' UTF-8 conversion does; the next byte starts afresh.
            out->push_back(is1252 && IsUndefinedIn1252(*at) ? static_cast<char16_t>(*at)
                                                            : kReplacementUnit);
            return size_t{1};
          });
  return result;
}

}  // namespace orvane::platform
