// The stand-in's drop-down list answers the combo-box messages as the Win32
// control does.
#include <gtest/gtest.h>

#include <cstring>

#include "win32compat/posix/combo_list.h"

namespace orvane::win32compat {
namespace {

LPARAM Text(const char* text) { return reinterpret_cast<LPARAM>(text); }

// Three rows at indexes 0 to 2, in the order added; each test gets its own list by value, so a
// selection made in one never reaches another.
ComboList ThreeRows() {
  ComboList list;
  list.Handle(CB_ADDSTRING, 0, Text("CBR 32 kbps"));
  list.Handle(CB_ADDSTRING, 0, Text("VBR Quality 9"));
  list.Handle(CB_ADDSTRING, 0, Text("Preset Standard"));
  return list;
}

TEST(DialogCombo, AddStringAppendsInOrderWithoutSorting) {
  ComboList list;
  EXPECT_EQ(list.Handle(CB_ADDSTRING, 0, Text("b")), 0);
  EXPECT_EQ(list.Handle(CB_ADDSTRING, 0, Text("a")), 1);
  EXPECT_EQ(list.Handle(CB_ADDSTRING, 0, Text("")), 2);
  EXPECT_EQ(list.Handle(CB_ADDSTRING, 0, 0), CB_ERR);  // no text
  EXPECT_EQ(list.Handle(CB_GETCOUNT, 0, 0), 3);
  // The empty string is a row like any other; only a null pointer is refused.
  EXPECT_EQ(list.rows(), (std::vector<std::string>{"b", "a", ""}));
}

TEST(DialogCombo, StartsWithoutSelection) {
  ComboList list = ThreeRows();
  EXPECT_EQ(list.Handle(CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(list.selection(), -1);
}

TEST(DialogCombo, SetCurSel) {
  struct Row {
    WPARAM index;
    LRESULT result;
    LRESULT selection;
    const char* why;
  };
  const Row cases[] = {
      {0, 0, 0, "the first row"},
      {2, 2, 2, "the last row"},
      {3, CB_ERR, CB_ERR, "one past the last row clears"},
      {static_cast<WPARAM>(-1), CB_ERR, CB_ERR, "-1 clears"},
      {static_cast<WPARAM>(-25), CB_ERR, CB_ERR, "a negative index, as an unsigned WPARAM"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    ComboList list = ThreeRows();
    // Selecting row 1 first shows that an index out of range clears a selection that exists,
    // rather than leaving it as it was.
    list.Handle(CB_SETCURSEL, 1, 0);
    EXPECT_EQ(list.Handle(CB_SETCURSEL, c.index, 0), c.result);
    EXPECT_EQ(list.Handle(CB_GETCURSEL, 0, 0), c.selection);
  }
}

TEST(DialogCombo, GetTextCopiesTheRowAndItsTerminatorOnly) {
  ComboList list = ThreeRows();
  // Two fills show what the message writes past the terminator: a 0x00 fill shows stray nonzero
  // bytes, a 0xFF fill shows stray zeros.
  for (const int fill : {0x00, 0xFF}) {
    char buffer[32];
    std::memset(buffer, fill, sizeof buffer);
    // 15 is the length of "Preset Standard" without its terminator, and CB_GETLBTEXT reports the
    // same count.
    EXPECT_EQ(list.Handle(CB_GETLBTEXTLEN, 2, 0), 15);
    EXPECT_EQ(list.Handle(CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 15);
    EXPECT_STREQ(buffer, "Preset Standard");
    // Byte 15 holds the terminator; every byte from 16 on must still hold the fill.
    for (size_t i = 16; i < sizeof buffer; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(buffer[i]), fill) << "byte " << i;
    }
  }
}

TEST(DialogCombo, BadIndexesAndUnknownMessages) {
  ComboList list = ThreeRows();
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // An index one past the last row fails before anything is written into the buffer.
  EXPECT_EQ(list.Handle(CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(list.Handle(CB_GETLBTEXT, 0, 0), CB_ERR);  // no buffer
  EXPECT_EQ(list.Handle(CB_GETLBTEXTLEN, 3, 0), CB_ERR);
  // A message the list does not handle is answered with 0, not CB_ERR.
  EXPECT_EQ(list.Handle(0x0400 /* WM_USER */, 0, 0), 0);
}

}  // namespace
}  // namespace orvane::win32compat
