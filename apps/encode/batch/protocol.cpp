/*
 * Joins fields into tab-separated lines and cuts a byte stream back into lines. Only '%', tab, LF
 * and CR are escaped, each as '%' and two uppercase hex digits, so the only raw tabs in a line
 * separate fields and its only raw "\n" ends it.
 */
#include "apps/encode/batch/protocol.h"

namespace orvane::encode {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// An empty field list gives just "\n", which DecodeMessage reads back as one empty field.
std::string EncodeMessage(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += '\t';
    for (const char c : fields[i]) {
      switch (c) {
        case '%': line += "%25"; break;
        case '\t': line += "%09"; break;
        case '\n': line += "%0A"; break;
        case '\r': line += "%0D"; break;
        default: line += c;
      }
    }
  }
  line += '\n';
  return line;
}

std::vector<std::string> DecodeMessage(const std::string& line) {
  // Starts with one empty field, so a line with no tab is one field and n tabs give n+1 fields.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '%' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 &&
               HexValue(line[i + 2]) >= 0) {
      fields.back() += static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
      i += 2;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Returns a complete line from pending_ before reading more. A read that returns 0 or fails ends
// the stream, and any bytes after the last "\n" stay in pending_ without being returned.
bool LineReader::Next(std::string* line) {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    char buffer[4096];
    const long got = read_(buffer, sizeof buffer);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace orvane::encode
