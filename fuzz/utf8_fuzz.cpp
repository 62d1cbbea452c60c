// The UTF-8 codec. The input read as UTF-16 units (cut at the first zero
// unit) must come back unchanged from WideToUtf8 then Utf8ToWide, lone and
// paired surrogates included. The input read as terminated UTF-8 must decode
// without reading past its terminator, and its decoding must be a fixed point
// of the round trip.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/text_convert.h"

using orvane::platform::Utf8ToWide;
using orvane::platform::WideToUtf8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  const std::string encoded = WideToUtf8(units.c_str());
  FUZZ_CHECK(encoded.size() == std::strlen(encoded.c_str()));  // no zero byte inside
  FUZZ_CHECK(Utf8ToWide(encoded.c_str()) == units);

  auto text = std::make_unique<char[]>(size + 1);  // exact, so overreads show
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  std::u16string decoded = Utf8ToWide(text.get());
  // An overlong form may decode to a zero unit; a terminated string ends there.
  decoded.resize(std::char_traits<char16_t>::length(decoded.c_str()));
  FUZZ_CHECK(Utf8ToWide(WideToUtf8(decoded.c_str()).c_str()) == decoded);
  return 0;
}
