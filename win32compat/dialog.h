// The Win32 dialog names that the configuration dialog uses. On Windows they
// come from <windows.h>; on POSIX this header declares the terminal stand-in
// (posix/dialog.cpp) under the same names, so the dialog code is one source.
#pragma once

#include "win32compat/types.h"

#ifndef _WIN32
#include <cstdint>

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

// Window, dialog and control styles the template uses.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t DS_SETFONT = 0x00000040;
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;
inline constexpr uint32_t BS_PUSHBUTTON = 0x00000000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr uint32_t BS_GROUPBOX = 0x00000007;
inline constexpr uint32_t BS_TYPEMASK = 0x0000000F;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x00000003;
inline constexpr uint32_t SS_CENTER = 0x00000001;

// A resource name: an integer id below 0x10000 carried in a pointer.
inline LPCSTR MAKEINTRESOURCEA(uintptr_t id) {
  return reinterpret_cast<LPCSTR>(id & 0xFFFF);
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}
inline constexpr WPARAM MAKEWPARAM(uint16_t low, uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}

// Runs a modal dialog from the template named by an integer id: sends
// WM_INITDIALOG with init, then the messages that keys and PostMessageA
// produce, until the procedure calls EndDialog. Returns EndDialog's result, or
// -1 when there is no template or no terminal (stdin and stdout must both be
// one); then the procedure is never called.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM init);
// Marks the dialog to end with result once the current message is handled.
// FALSE for a window that is not a running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Sends a message to the control id of a dialog. Only the combo-box messages
// above are known; others, and unknown ids, give 0. CB_GETLBTEXT copies the
// row's text with its terminator into lParam, which must have room.
LRESULT SendDlgItemMessageA(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for a running dialog; its loop hands it to the procedure
// before it reads the next key. FALSE for a window that is not a running dialog.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif
