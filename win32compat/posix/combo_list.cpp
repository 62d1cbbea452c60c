/*
 * Implements the combo-box messages over a vector of row strings and one selected index, where -1
 * means no selection. Handle reads indexes from WPARAM and text through pointers carried in
 * LPARAM, and Select keeps the selection inside the rows.
 */
#include "win32compat/posix/combo_list.h"

#include <cstring>
#include <new>

namespace orvane::win32compat {

void ComboList::Select(int32_t index) {
  // With three rows, Select(3) and Select(-2) both leave -1.
  selection_ = (index >= 0 && index < count()) ? index : -1;
}

LRESULT ComboList::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Indexes arrive as unsigned WPARAMs; -1 and anything past the rows are out
  // of range alike.
  const bool inRange = wParam < rows_.size();
  const auto index = static_cast<int32_t>(wParam);
  switch (message) {
    case CB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text stores no row.
      if (text == nullptr) return CB_ERR;
      try {
        rows_.emplace_back(text);
      } catch (const std::bad_alloc&) {
        return CB_ERRSPACE;
      }
      // Rows are only appended, so the new row's index is the last one.
      return count() - 1;
    }
    case CB_GETCOUNT:
      return count();
    case CB_GETCURSEL:
      return selection_ >= 0 ? selection_ : CB_ERR;
    case CB_SETCURSEL:
      Select(inRange ? index : -1);
      return inRange ? index : CB_ERR;
    case CB_GETLBTEXTLEN:
      return inRange ? static_cast<LRESULT>(rows_[wParam].size()) : CB_ERR;
    case CB_GETLBTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!inRange || buffer == nullptr) return CB_ERR;
      const std::string& row = rows_[wParam];
      // Copies size + 1 bytes so the terminator comes along, but returns the length without it.
      std::memcpy(buffer, row.c_str(), row.size() + 1);
      return static_cast<LRESULT>(row.size());
    }
    default:
      return 0;
  }
}

}  // namespace orvane::win32compat
