// Keys from terminal bytes: plain keys, cursor sequences, and a lone Escape
// told apart from the start of a sequence by a timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32compat/posix/terminal_keys.h"

namespace orvane::win32compat {
namespace {

constexpr int kPause = ByteSource::kTimedOut;  // in a script: nothing comes in time

// Plays a script of bytes and pauses. A pause is seen only by a read with a
// timeout; a blocking read waits past it.
class ScriptedBytes final : public ByteSource {
 public:
  explicit ScriptedBytes(std::vector<int> script) : script_(std::move(script)) {}

  int NextByte(int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    while (next_ < script_.size() && script_[next_] == kPause) {
      ++next_;
      if (timeoutMs >= 0) return kTimedOut;
    }
    if (next_ >= script_.size()) return kEnd;
    ++consumed;
    return script_[next_++];
  }

  std::vector<int> timeouts;
  int consumed = 0;

 private:
  std::vector<int> script_;
  size_t next_ = 0;
};

std::vector<int> Bytes(const std::string& text) {
  std::vector<int> out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every key up to the end of the input, as "Up Digit7 ..." for readable failures.
std::string ReadAll(ByteSource& bytes) {
  static const char* const kNames[] = {"Up", "Down", "Left", "Right", "PageUp", "PageDown", "Home",
                                       "End", "Digit", "Tab", "BackTab", "Space", "Enter", "Escape", "Close",
                                       "Other", "EOF"};
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    const Key key = ReadTerminalKey(bytes);
    if (!out.empty()) out += ' ';
    out += kNames[static_cast<int>(key.code)];
    if (key.code == KeyCode::kDigit) out += std::to_string(key.digit);
    if (key.code == KeyCode::kEndOfInput) break;
  }
  return out;
}

struct KeyRow {
  std::vector<int> script;
  std::string keys;
  const char* why;
};

TEST(DialogKeys, DecodesBytesAndSequences) {
  const KeyRow cases[] = {
      {Bytes("\x1b[A\x1b[B\x1b[C\x1b[D"), "Up Down Right Left EOF", "the arrows"},
      {Bytes("\x1bOA\x1bOB"), "Up Down EOF", "application cursor mode"},
      {Bytes("\x1b[H\x1b[F\x1bOH\x1bOF"), "Home End Home End EOF", "Home and End, both forms"},
      {Bytes("\x1b[1~\x1b[4~\x1b[7~\x1b[8~"), "Home End Home End EOF", "VT220 and rxvt numbers"},
      {Bytes("\x1b[5~\x1b[6~"), "PageUp PageDown EOF", "the page keys"},
      {Bytes("\x1b[1;5A"), "Up EOF", "with a modifier: still Up"},
      {Bytes("\x1b[2~\x1b[15~"), "Other Other EOF", "Insert, F5"},
      {Bytes("\x1b[Z"), "BackTab EOF", "Shift-Tab"},
      {Bytes("\r\n"), "Enter Enter EOF", "carriage return and line feed"},
      {Bytes("\x03\x04"), "Close Close EOF", "Ctrl-C, Ctrl-D: raw mode sends bytes"},
      {Bytes("0925"), "Digit0 Digit9 Digit2 Digit5 EOF", "digits"},
      {Bytes("a \t"), "Other Space Tab EOF", "a letter, a space, a tab"},
      {Join(Bytes("\x1b"), {kPause}), "Escape EOF", "a lone Escape: nothing follows in time"},
      {Join(Join(Bytes("\x1b"), {kPause}), Bytes("\x1b[B")), "Escape Down EOF",
       "a lone Escape, then a sequence"},
      {Bytes("\x1b"), "Escape EOF", "Escape as the input ends"},
      {Bytes("\x1b\x1b"), "Escape EOF", "Escape twice, quickly"},
      {Bytes("\x1bx5"), "Other Digit5 EOF", "Alt-x"},
      {Join(Bytes("\x1b["), Join({kPause}, Bytes("5"))), "Other Digit5 EOF", "cut-off sequence"},
      {Join(Bytes("\x1bO"), {kPause}), "Other EOF", "cut-off application sequence"},
  };
  for (const KeyRow& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedBytes bytes(c.script);
    EXPECT_EQ(ReadAll(bytes), c.keys);
  }
}

TEST(DialogKeys, FirstByteWaitsRestOfSequenceTimesOut) {
  ScriptedBytes bytes(Bytes("\x1b[B"));
  EXPECT_EQ(ReadTerminalKey(bytes).code, KeyCode::kDown);
  ASSERT_EQ(bytes.timeouts.size(), 3u);
  EXPECT_LT(bytes.timeouts[0], 0);  // a key may take as long as the user likes
  EXPECT_EQ(bytes.timeouts[1], kEscapeWaitMs);
  EXPECT_EQ(bytes.timeouts[2], kEscapeWaitMs);
}

TEST(DialogKeys, EndlessSequenceIsCutShort) {
  // Parameter bytes without a final byte: the reader gives up instead of
  // swallowing the input.
  ScriptedBytes bytes(Bytes("\x1b[" + std::string(40, ';')));
  EXPECT_EQ(ReadTerminalKey(bytes).code, KeyCode::kOther);
  EXPECT_LE(bytes.consumed, 2 + 16);
}

}  // namespace
}  // namespace orvane::win32compat
