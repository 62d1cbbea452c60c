#include "win32compat/posix/terminal_keys.h"

namespace orvane::win32compat {
namespace {

constexpr int kEsc = 0x1B;
// Longest CSI sequence read before giving up on it; real keys send far fewer.
constexpr int kMaxSequenceBytes = 16;

Key Plain(KeyCode code) { return Key{code}; }

Key FromFinalByte(int finalByte) {
  switch (finalByte) {
    case 'A': return Plain(KeyCode::kUp);
    case 'B': return Plain(KeyCode::kDown);
    case 'C': return Plain(KeyCode::kRight);
    case 'D': return Plain(KeyCode::kLeft);
    case 'H': return Plain(KeyCode::kHome);
    case 'F': return Plain(KeyCode::kEnd);
    case 'Z': return Plain(KeyCode::kBackTab);
    default: return Plain(KeyCode::kOther);
  }
}

// ESC [ <number> ~ : the editing keys (xterm, VT220 and rxvt numbers).
Key FromTildeNumber(int number) {
  switch (number) {
    case 1: case 7: return Plain(KeyCode::kHome);
    case 4: case 8: return Plain(KeyCode::kEnd);
    case 5: return Plain(KeyCode::kPageUp);
    case 6: return Plain(KeyCode::kPageDown);
    default: return Plain(KeyCode::kOther);
  }
}

// After ESC [: parameter and intermediate bytes up to the final byte.
Key ReadCsi(ByteSource& bytes) {
  int number = 0;
  bool inFirstNumber = true;
  for (int i = 0; i < kMaxSequenceBytes; ++i) {
    const int b = bytes.NextByte(kEscapeWaitMs);
    if (b < 0) return Plain(KeyCode::kOther);
    if (b >= '0' && b <= '9') {
      if (inFirstNumber && number < 1000) number = number * 10 + (b - '0');
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) {  // ';' and the rest: modifiers follow
      inFirstNumber = false;
      continue;
    }
    if (b == '~') return FromTildeNumber(number);
    if (b >= 0x40 && b <= 0x7E) return FromFinalByte(b);
    return Plain(KeyCode::kOther);  // not a sequence after all
  }
  return Plain(KeyCode::kOther);
}

Key ReadEscape(ByteSource& bytes) {
  const int b = bytes.NextByte(kEscapeWaitMs);
  if (b < 0 || b == kEsc) return Plain(KeyCode::kEscape);
  if (b == '[') return ReadCsi(bytes);
  if (b == 'O') {
    const int finalByte = bytes.NextByte(kEscapeWaitMs);
    return finalByte < 0 ? Plain(KeyCode::kOther) : FromFinalByte(finalByte);
  }
  return Plain(KeyCode::kOther);  // Alt with a key
}

}  // namespace

Key ReadTerminalKey(ByteSource& bytes) {
  const int b = bytes.NextByte(-1);
  if (b == ByteSource::kEnd) return Plain(KeyCode::kEndOfInput);
  if (b >= '0' && b <= '9') return Key{KeyCode::kDigit, b - '0'};
  switch (b) {
    case '\r': case '\n': return Plain(KeyCode::kEnter);
    case '\t': return Plain(KeyCode::kTab);
    case ' ': return Plain(KeyCode::kSpace);
    case 0x03: case 0x04: return Plain(KeyCode::kClose);  // Ctrl-C, Ctrl-D
    case kEsc: return ReadEscape(bytes);
    default: return Plain(KeyCode::kOther);
  }
}

}  // namespace orvane::win32compat
