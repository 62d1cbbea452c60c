// The POSIX stand-in's form of a dialog resource: the classic template's
// fields as plain data. On Windows the same template is a real resource
// compiled into the module; here the module links a table of these instead.
#pragma once

#include <cstdint>

namespace orvane::win32compat {

// The predefined window classes the templates use.
enum class ControlClass { kButton, kStatic, kComboBox };

struct DialogControl {
  ControlClass controlClass;
  int32_t id;  // -1 for controls that send nothing
  const char* text;
  int16_t x, y, width, height;  // dialog units
  uint32_t style;
};

struct DialogTemplate {
  int32_t id;
  uint32_t style;
  int16_t x, y, width, height;
  const char* caption;
  int16_t pointSize;
  const char* fontName;
  const DialogControl* controls;  // in tab order
  int32_t controlCount;
};

// The template with this integer id among the module's resources, or null.
// Defined by the module that links the stand-in (its resource table), the way
// the resource compiler's output is part of a Windows module.
const DialogTemplate* FindDialogTemplate(int32_t id);

}  // namespace orvane::win32compat
