// Keys from the bytes a terminal sends: plain bytes, and the ESC [ / ESC O
// sequences of the cursor and editing keys.
#pragma once

#include "win32compat/posix/dialog_console.h"

namespace orvane::win32compat {

class ByteSource {
 public:
  static constexpr int kTimedOut = -1;
  static constexpr int kEnd = -2;

  virtual ~ByteSource() = default;
  // The next byte (0-255); kTimedOut when none came within timeoutMs (a
  // negative timeout waits as long as it takes); kEnd at the end of the input
  // or after a read error.
  virtual int NextByte(int timeoutMs) = 0;
};

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Escape key.
inline constexpr int kEscapeWaitMs = 100;

// Reads one key, waiting for its first byte as long as it takes. A sequence
// the dialog has no use for is consumed whole and gives kOther.
Key ReadTerminalKey(ByteSource& bytes);

}  // namespace orvane::win32compat
