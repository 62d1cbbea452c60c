/*
 * Parses .reg export text into an ordered list of blocks. Each block keeps its raw physical lines,
 * and section and value blocks also keep their key path, value name and decoded value. Lookups
 * scan the blocks and compare names without regard to ASCII case. Edits rewrite or insert only the
 * blocks they affect, and new lines use the document's line end. Render joins every block's raw
 * text, so lines an edit does not touch come back unchanged. Set expects a section's value blocks
 * to follow its header directly.
 */
#include "win32compat/posix/registry_text.h"

#include <cstdio>
#include <utility>

#include "platform/little_endian.h"

namespace orvane::win32compat {
namespace {

constexpr uint32_t kTypeString = 1;  // REG_SZ
constexpr uint32_t kTypeBinary = 3;  // REG_BINARY
constexpr uint32_t kTypeDword = 4;   // REG_DWORD
constexpr char kOldHeader[] = "REGEDIT4";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Key and value names compare without regard to ASCII case, as the registry's do.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// True when keyPath starts with ancestor and a backslash follows it: "A\B\C" is below "a\b" (size
// 5 > 3 and index 3 is '\\'), but "A\BC" is not.
bool IsBelow(std::string_view keyPath, std::string_view ancestor) {
  return keyPath.size() > ancestor.size() && keyPath[ancestor.size()] == '\\' &&
         SameName(keyPath.substr(0, ancestor.size()), ancestor);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also strips the line end, so callers get just the content of a physical line.
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::string_view TrimStart(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One to eight hex digits, the whole of s.
std::optional<uint32_t> ParseHexNumber(std::string_view s) {
  // Nine or more digits could overflow 32 bits: "0000abcd" is accepted, "100000000" is rejected.
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t n = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // Each digit shifts in four bits: "1f" gives 1, then 0x1f = 31.
    n = n << 4 | static_cast<uint32_t>(d);
  }
  return n;
}

// A quoted text at the start of *s with \\ and \" escapes; *s is left after
// the closing quote.
std::optional<std::string> ParseQuoted(std::string_view* s) {
  if (s->empty() || s->front() != '"') return std::nullopt;
  std::string out;
  // Starts at 1 to skip the opening quote.
  for (size_t i = 1; i < s->size(); ++i) {
    const char c = (*s)[i];
    if (c == '"') {
      // Drops everything through the closing quote, so *s now starts at what follows, such as the
      // '='.
      s->remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      if (i + 1 >= s->size()) return std::nullopt;
      const char next = (*s)[++i];
      // Only the two escapes that Escape writes are accepted; any other escape fails the whole
      // line.
      if (next != '\\' && next != '"') return std::nullopt;
      out.push_back(next);
    } else {
      out.push_back(c);
    }
  }
  // No closing quote was found.
  return std::nullopt;
}

// Comma-separated two-digit hex bytes, blanks allowed around them.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view s) {
  std::vector<uint8_t> bytes;
  // An empty list, as in "hex:", gives an empty value.
  s = TrimStart(TrimEnd(s));
  while (!s.empty()) {
    s = TrimStart(s);
    // Each byte needs two digits; a lone "a" fails.
    if (s.size() < 2) return std::nullopt;
    const int hi = HexDigit(s[0]);
    const int lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    s = TrimStart(s.substr(2));
    if (s.empty()) break;
    // Only blanks may sit between a byte and the next comma, so "0a0b" fails here, while "01, 02"
    // gives {1, 2}.
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
    // A comma may end the list only where the line broke (already joined).
    if (TrimStart(s).empty()) return std::nullopt;
  }
  return bytes;
}

// Chooses the form by its prefix: a quoted string, dword:, hex: or hex(n):.
std::optional<RegistryValue> ParseData(std::string_view s) {
  RegistryValue value;
  if (!s.empty() && s.front() == '"') {
    std::optional<std::string> text = ParseQuoted(&s);
    // Nothing but blanks may follow the closing quote.
    if (!text || !TrimEnd(s).empty()) return std::nullopt;
    value.type = kTypeString;
    value.data.assign(text->begin(), text->end());
    // REG_SZ data keeps its terminating NUL, which RenderData drops again when it writes text.
    value.data.push_back(0);
    return value;
  }
  if (s.starts_with("dword:")) {
    // "dword:0000002a" gives 42, stored as the four little-endian bytes 2a 00 00 00.
    const std::optional<uint32_t> n = ParseHexNumber(TrimEnd(s.substr(6)));
    if (!n) return std::nullopt;
    value.type = kTypeDword;
    value.data.resize(4);
    platform::WriteLE32(value.data.data(), *n);
    return value;
  }
  if (s.starts_with("hex:")) {
    value.type = kTypeBinary;
    s.remove_prefix(4);
  } else if (s.starts_with("hex(")) {
    // The type sits in hex between "hex(" and "):": "hex(7):" gives 7 and "hex(b):" gives 11,
    // while "hex():" fails in ParseHexNumber.
    const size_t close = s.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<uint32_t> type = ParseHexNumber(s.substr(4, close - 4));
    if (!type) return std::nullopt;
    value.type = *type;
    s.remove_prefix(close + 2);
  } else {
    return std::nullopt;  // also "-", a deletion, which an export never holds
  }
  std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(s);
  if (!bytes) return std::nullopt;
  value.data = std::move(*bytes);
  return value;
}

// Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about
// "literal" + std::string once it is inlined.
std::string Quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// Puts a backslash before each backslash and quote, so C:\x becomes C:\\x, which ParseQuoted reads
// back.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// A REG_SZ can stay readable text when it is one line ending in its only NUL.
bool RendersAsText(const RegistryValue& value) {
  if (value.type != kTypeString || value.data.empty() || value.data.back() != 0) return false;
  // Stops before the terminator. An embedded NUL or line break could not survive the one-line
  // quoted form, so such strings are written as hex(1).
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    const uint8_t b = value.data[i];
    if (b == 0 || b == '\n' || b == '\r') return false;
  }
  return true;
}

std::string RenderData(const RegistryValue& value) {
  char buffer[32];
  // Only exactly four bytes render as a dword; other sizes fall through to hex(4).
  if (value.type == kTypeDword && value.data.size() == 4) {
    const uint32_t n = platform::ReadLE32(value.data.data());
    // 42 gives "dword:0000002a".
    std::snprintf(buffer, sizeof buffer, "dword:%08x", n);
    return buffer;
  }
  if (RendersAsText(value)) {
    // Leaves out the final NUL, which Parse adds back.
    return Quoted(Escape(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                          value.data.size() - 1)));
  }
  std::string out;
  if (value.type == kTypeBinary) {
    out = "hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    out = buffer;
  }
  for (size_t i = 0; i < value.data.size(); ++i) {
    // A comma goes before every byte but the first, so {0x01, 0xab} gives "01,ab", all on one
    // line.
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x", value.data[i]);
    out += buffer;
  }
  return out;
}

std::string RenderValueLine(std::string_view name, const RegistryValue& value,
                            std::string_view newline) {
  // An empty name is the default value and is written as "@", the form Parse reads.
  std::string line = name.empty() ? std::string("@") : Quoted(Escape(name));
  line += "=";
  line += RenderData(value);
  line += newline;
  return line;
}

// The physical lines of text, each with its own line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // A last line without '\n' is kept whole, so joining the pieces gives the text back exactly.
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

}  // namespace

RegistryText::RegistryText() {
  // The header line, then an empty line, matching an export with no keys.
  blocks_.push_back(Block{Kind::kOther, kRegistryTextHeader + newline_, {}, {}, {}});
  blocks_.push_back(Block{Kind::kOther, newline_, {}, {}, {}});
}

std::optional<RegistryText> RegistryText::Parse(std::string_view text) {
  // Empty text yields a fresh store with the header.
  if (text.empty()) return RegistryText();
  const std::vector<std::string_view> lines = SplitLines(text);
  RegistryText doc;
  doc.blocks_.clear();

  // lines is not empty here, because text was not.
  std::string_view header = lines[0];
  // The BOM is dropped only for the comparison; the header block keeps the raw line with it.
  if (header.starts_with(kBom)) header.remove_prefix(kBom.size());
  header = TrimEnd(header);
  if (header != kRegistryTextHeader && header != kOldHeader) return std::nullopt;
  // The header's line end decides the line end of every line that edits add later.
  doc.newline_ = lines[0].ends_with("\r\n") ? "\r\n" : "\n";
  doc.blocks_.push_back(Block{Kind::kOther, std::string(lines[0]), {}, {}, {}});

  std::optional<std::string> section;  // the key of the section we are in
  for (size_t i = 1; i < lines.size(); ++i) {
    // Trimmed only for matching; raw keeps the line verbatim.
    const std::string_view content = TrimStart(TrimEnd(lines[i]));
    Block block;
    block.raw = lines[i];
    if (content.empty() || content.front() == ';') {
      doc.blocks_.push_back(std::move(block));
      continue;
    }
    if (content.front() == '[') {
      // Rejects "[]", an unclosed "[x" and a deletion such as "[-key]".
      if (content.back() != ']' || content.size() < 3 || content[1] == '-') return std::nullopt;
      block.kind = Kind::kSection;
      block.keyPath = content.substr(1, content.size() - 2);
      section = block.keyPath;
      doc.blocks_.push_back(std::move(block));
      continue;
    }
    // A value line before any section makes the whole text unusable.
    if (!section) return std::nullopt;
    std::string_view rest = content;
    std::string name;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      std::optional<std::string> quoted = ParseQuoted(&rest);
      // An empty quoted name is rejected, because the default value must be written as '@'.
      if (!quoted || quoted->empty()) return std::nullopt;
      name = std::move(*quoted);
    }
    // The '=' must follow the name directly, so "a" = 1 with blanks around the '=' fails.
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    // Hex lists may go on over lines that end in a backslash.
    std::string logical(rest);
    // Only hex forms continue. The trailing backslash is dropped and the next line is appended
    // trimmed, so "hex:01,\" then "  02" gives "hex:01,02". raw gathers all the physical lines for
    // Render.
    if (rest.starts_with("hex")) {
      while (!logical.empty() && logical.back() == '\\') {
        logical.pop_back();
        // A backslash on the last line fails the parse.
        if (++i >= lines.size()) return std::nullopt;
        block.raw += lines[i];
        logical += TrimStart(TrimEnd(lines[i]));
      }
    }
    std::optional<RegistryValue> value = ParseData(logical);
    if (!value) return std::nullopt;
    block.kind = Kind::kValue;
    // A value belongs to the nearest section above it, so repeated sections of one key share its
    // values.
    block.keyPath = *section;
    block.name = std::move(name);
    block.value = std::move(*value);
    doc.blocks_.push_back(std::move(block));
  }
  return doc;
}

bool RegistryText::HasKey(std::string_view keyPath) const {
  for (const Block& b : blocks_) {
    // Also true when only a subkey has a section, so "[A\B]" alone makes HasKey("a") true.
    if (b.kind == Kind::kSection && (SameName(b.keyPath, keyPath) || IsBelow(b.keyPath, keyPath))) {
      return true;
    }
  }
  return false;
}

const RegistryValue* RegistryText::Find(std::string_view keyPath, std::string_view name) const {
  const RegistryValue* found = nullptr;
  for (const Block& b : blocks_) {
    // Keeps scanning, so the last definition wins; this is the same one that Set replaces.
    if (b.kind == Kind::kValue && SameName(b.keyPath, keyPath) && SameName(b.name, name)) {
      found = &b.value;
    }
  }
  return found;
}

std::optional<size_t> RegistryText::LastSection(std::string_view keyPath) const {
  std::optional<size_t> last;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // The index of the last header for keyPath, or nullopt.
    if (blocks_[i].kind == Kind::kSection && SameName(blocks_[i].keyPath, keyPath)) last = i;
  }
  return last;
}

void RegistryText::AddKey(std::string_view keyPath) {
  if (LastSection(keyPath)) return;
  // Parse and the constructor both push a header block first, so blocks_ is never empty here.
  Block& last = blocks_.back();
  // When the text ended without a line end, one is added so the new header starts its own line.
  if (!last.raw.ends_with('\n')) last.raw += newline_;
  // Sections stand apart by an empty line, as in an export.
  if (!TrimEnd(last.raw).empty() || last.kind != Kind::kOther) {
    // A fresh store already ends in an empty kOther line, so no second blank line is added there.
    blocks_.push_back(Block{Kind::kOther, newline_, {}, {}, {}});
  }
  std::string header;
  header += '[';
  header += keyPath;
  header += ']';
  header += newline_;
  blocks_.push_back(Block{Kind::kSection, std::move(header), std::string(keyPath), {}, {}});
}

void RegistryText::Set(std::string_view keyPath, std::string_view name, const RegistryValue& value) {
  std::optional<size_t> section = LastSection(keyPath);
  if (!section) {
    AddKey(keyPath);
    // AddKey appended the new header last.
    section = blocks_.size() - 1;
  }
  // Searches from the end, so the definition replaced is the same one Find returns, in whichever
  // section of the key it stands.
  for (size_t i = blocks_.size(); i-- > 0;) {
    Block& b = blocks_[i];
    if (b.kind == Kind::kValue && SameName(b.keyPath, keyPath) && SameName(b.name, name)) {
      // Keeps the block's own line end, or none at the end of the text; a hex value that ran over
      // several lines becomes one line.
      const std::string_view lineEnd = b.raw.ends_with("\r\n") ? "\r\n" : b.raw.ends_with('\n') ? "\n" : "";
      // Keeps the stored name's spelling, not the case of the name passed in.
      b.raw = RenderValueLine(b.name, value, lineEnd);
      b.value = value;
      return;
    }
  }
  // The new value goes after the header and the value lines that follow it directly; a blank or
  // comment line ends the run.
  size_t at = *section + 1;
  while (at < blocks_.size() && blocks_[at].kind == Kind::kValue) ++at;
  Block& before = blocks_[at - 1];
  // The block before may be the last in the text and lack a line end.
  if (!before.raw.ends_with('\n')) before.raw += newline_;
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at),
                 Block{Kind::kValue, RenderValueLine(name, value, newline_), std::string(keyPath),
                       std::string(name), value});
}

std::string RegistryText::Render() const {
  std::string text;
  // For a parsed text that has not been edited, this returns the input exactly.
  for (const Block& b : blocks_) text += b.raw;
  return text;
}

}  // namespace orvane::win32compat
