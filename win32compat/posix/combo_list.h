// The rows and the selection of a drop-down list, and the combo-box messages
// that read and change them, for the POSIX dialog stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32compat/dialog.h"

namespace orvane::win32compat {

class ComboList {
 public:
  // CB_ADDSTRING (lParam: the text; appended, no sorting), CB_GETCOUNT,
  // CB_GETCURSEL, CB_SETCURSEL (an index out of range clears the selection
  // and gives CB_ERR), CB_GETLBTEXTLEN, CB_GETLBTEXT (lParam: room for the
  // text and its terminator). Results as the Win32 control's; CB_ERRSPACE
  // when a row cannot be stored; 0 for other messages.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  // Selects row index, or clears the selection for one out of range.
  void Select(int32_t index);

  int32_t count() const { return static_cast<int32_t>(rows_.size()); }
  // The selected row, or -1.
  int32_t selection() const { return selection_; }
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  std::vector<std::string> rows_;
  int32_t selection_ = -1;
};

}  // namespace orvane::win32compat
