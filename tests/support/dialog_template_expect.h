// The configuration dialog's template as the product defines it, written out
// as numbers so that the compiled resource (Windows) and the stand-in's table
// (POSIX) are both checked against one independent list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test_support {

// Classic template class atoms.
inline constexpr uint16_t kButtonAtom = 0x0080;
inline constexpr uint16_t kStaticAtom = 0x0082;
inline constexpr uint16_t kComboBoxAtom = 0x0085;

// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT.
inline constexpr uint32_t kExpectedDialogStyle = 0x80C800C0;
inline constexpr int16_t kExpectedDialogRect[4] = {0, 0, 200, 122};
inline constexpr char kExpectedCaption[] = "LAME Configuration";
inline constexpr uint16_t kExpectedPointSize = 8;
inline constexpr char kExpectedFont[] = "MS Sans Serif";

struct ExpectedControl {
  uint16_t classAtom;
  int16_t id;
  const char* text;  // null: the credit text, checked by CheckCreditText
  int16_t x, y, width, height;
  uint32_t style;
};

inline constexpr ExpectedControl kExpectedControls[] = {
    // WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
    {kButtonAtom, 1, "OK", 87, 101, 50, 14, 0x50010001},
    // WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
    {kButtonAtom, 2, "Cancel", 143, 101, 50, 14, 0x50010000},
    // WS_CHILD | WS_VISIBLE | BS_GROUPBOX
    {kButtonAtom, -1, "Encoder Settings", 7, 62, 186, 32, 0x50000007},
    // WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST
    {kComboBoxAtom, 1011, "", 14, 74, 172, 100, 0x50210003},
    // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER
    {kStaticAtom, -1, nullptr, 7, 7, 186, 51, 0x50020001},
};

// The credit text's lines, split at line feeds.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace orvane::test_support
