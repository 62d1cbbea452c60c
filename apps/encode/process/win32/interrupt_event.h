// How orvane-encode passes an interrupt on to a worker on Windows, where a
// console Ctrl-C reaches every process on the console but nothing reaches
// one process alone: an event named after the worker's process id, made by
// the parent before the worker runs and set when the parent is interrupted.
#pragma once

#include <windows.h>

#include <string>

namespace orvane::encode {

inline std::string InterruptEventName(DWORD processId) {
  return "Local\\orvane-encode-interrupt-" + std::to_string(processId);
}

}  // namespace orvane::encode
