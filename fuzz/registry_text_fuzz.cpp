// The .reg text of the POSIX quality store. A text that parses renders back
// byte for byte and parses again the same; after the store's own edit (one
// value set) the text still parses and the value reads back as set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "win32compat/posix/registry_text.h"

using orvane::win32compat::RegistryText;
using orvane::win32compat::RegistryValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<RegistryText> doc = RegistryText::Parse(text);
  if (!doc) return 0;
  const std::string rendered = doc->Render();
  if (!text.empty()) FUZZ_CHECK(rendered == text);
  const std::optional<RegistryText> again = RegistryText::Parse(rendered);
  FUZZ_CHECK(again && again->Render() == rendered);

  // The edit: a key and name picked by the input (escapes and case included),
  // a value of any type made of the input's first bytes.
  constexpr std::string_view kKeys[] = {"Software\\Orvane", "SOFTWARE\\orvane", "A\\B]C"};
  constexpr std::string_view kNames[] = {"encoder_mp3", "", "q\"uo\\te"};
  const uint8_t pick = size > 0 ? data[0] : 0;
  RegistryValue value;
  value.type = pick % 13u;
  value.data.assign(data, data + (size < 9 ? size : 9));
  const std::string_view key = kKeys[pick % 3];
  const std::string_view name = kNames[pick / 3 % 3];
  doc->Set(key, name, value);
  const std::string edited = doc->Render();
  const std::optional<RegistryText> reread = RegistryText::Parse(edited);
  FUZZ_CHECK(reread && reread->Render() == edited && reread->HasKey(key));
  const RegistryValue* found = reread->Find(key, name);
  FUZZ_CHECK(found && found->type == value.type && found->data == value.data);
  return 0;
}
