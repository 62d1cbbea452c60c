// The plug-in module's resources on POSIX: the twin of orvane_mp3.rc for the
// dialog stand-in, with the same texts from resource_ids.h. (The version
// record has no POSIX counterpart.)
#include "plugin/resources/resource_ids.h"
#include "win32compat/dialog.h"
#include "win32compat/posix/dialog_template.h"

namespace orvane::win32compat {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

constexpr DialogControl kConfigControls[] = {
    {ControlClass::kButton, IDOK, ORVANE_CONFIG_OK_TEXT, 87, 101, 50, 14,
     kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {ControlClass::kButton, IDCANCEL, ORVANE_CONFIG_CANCEL_TEXT, 143, 101, 50, 14,
     kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {ControlClass::kButton, IDC_STATIC_TEXT, ORVANE_CONFIG_GROUP_TEXT, 7, 62, 186, 32,
     kChild | BS_GROUPBOX},
    {ControlClass::kComboBox, IDC_QUALITY, "", 14, 74, 172, 100,
     kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST},
    {ControlClass::kStatic, IDC_STATIC_TEXT, ORVANE_CONFIG_CREDIT_TEXT, 7, 7, 186, 51,
     kChild | WS_GROUP | SS_CENTER},
};

constexpr DialogTemplate kConfigDialog = {
    IDD_CONFIG,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0, 0, 200, 122,
    ORVANE_CONFIG_CAPTION,
    ORVANE_CONFIG_FONT_SIZE,
    ORVANE_CONFIG_FONT_NAME,
    kConfigControls,
    static_cast<int32_t>(sizeof kConfigControls / sizeof kConfigControls[0]),
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int32_t id) {
  return id == IDD_CONFIG ? &kConfigDialog : nullptr;
}

}  // namespace orvane::win32compat
