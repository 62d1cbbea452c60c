// A console for the POSIX dialog stand-in that plays a list of keys and keeps
// every screen drawn, so tests need no terminal.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "win32compat/posix/dialog_console.h"

namespace orvane::test_support {

using win32compat::Key;
using win32compat::KeyCode;

inline Key K(KeyCode code) { return Key{code}; }
inline Key Digit(int digit) { return Key{KeyCode::kDigit, digit}; }

class ScriptedConsole final : public win32compat::DialogConsole {
 public:
  explicit ScriptedConsole(std::vector<win32compat::Key> keys, bool available = true,
                           win32compat::ConsoleSize size = {})
      : keys_(std::move(keys)), available_(available), size_(size) {}

  bool Begin() override {
    ++begins;
    return available_;
  }
  void End() override { ++ends; }
  void Draw(const std::vector<std::string>& lines) override { frames.push_back(lines); }
  // After the script: the end of the input, as a closed terminal gives.
  Key ReadKey() override {
    ++reads;
    return next_ < keys_.size() ? keys_[next_++] : K(KeyCode::kEndOfInput);
  }

  win32compat::ConsoleSize Size() override { return size_; }

  size_t keysLeft() const { return keys_.size() - next_; }

  int begins = 0;
  int ends = 0;
  int reads = 0;
  std::vector<std::vector<std::string>> frames;

 private:
  std::vector<win32compat::Key> keys_;
  size_t next_ = 0;
  bool available_;
  win32compat::ConsoleSize size_;
};

}  // namespace orvane::test_support
