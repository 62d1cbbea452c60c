// The full UTF-8/UTF-16 codec and the names built on it. The input as bytes:
// a name comes back byte for byte from Utf8NameToWide then WideNameToUtf8,
// and its text decoding encodes to well-formed UTF-8 that decodes to the
// same units. The input as UTF-16 units: the text encoding is well-formed
// and decodes back to the units, a lone surrogate read as U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/unicode.h"
#include "platform/utf8_name.h"

using orvane::platform::AppendUtf16;
using orvane::platform::DecodeUtf16;
using orvane::platform::IsSurrogate;
using orvane::platform::IsWellFormedUtf8;
using orvane::platform::kReplacementCharacter;
using orvane::platform::Utf8NameToWide;
using orvane::platform::Utf8TextToWide;
using orvane::platform::WideNameToUtf8;
using orvane::platform::WideTextToUtf8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(WideNameToUtf8(Utf8NameToWide(bytes)) == bytes);
  const std::u16string text = Utf8TextToWide(bytes);
  const std::string encoded = WideTextToUtf8(text);
  FUZZ_CHECK(IsWellFormedUtf8(encoded));
  FUZZ_CHECK(Utf8TextToWide(encoded) == text);
  if (IsWellFormedUtf8(bytes)) FUZZ_CHECK(encoded == bytes);

  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  std::u16string expected;
  for (size_t at = 0; at < units.size();) {
    char32_t point = 0;
    at += DecodeUtf16(units, at, &point);
    AppendUtf16(IsSurrogate(point) ? kReplacementCharacter : point, &expected);
  }
  const std::string fromUnits = WideTextToUtf8(units);
  FUZZ_CHECK(IsWellFormedUtf8(fromUnits));
  FUZZ_CHECK(Utf8TextToWide(fromUnits) == expected);
  return 0;
}
