#include <windows.h>

#include "apps/encode/process/interrupt.h"
#include "apps/encode/process/win32/interrupt_event.h"

namespace orvane::encode {
namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RequestInterrupt();
  return TRUE;  // handled: the encoding loop ends the run itself
}

void CALLBACK OnParentEvent(void*, BOOLEAN) { RequestInterrupt(); }

// A worker's watch on the event its parent sets when it is interrupted; held
// for the life of the process.
class ParentWatch {
 public:
  ParentWatch() {
    event_ = OpenEventA(SYNCHRONIZE, FALSE, InterruptEventName(GetCurrentProcessId()).c_str());
    if (event_ != nullptr &&
        !RegisterWaitForSingleObject(&wait_, event_, OnParentEvent, nullptr, INFINITE,
                                     WT_EXECUTEONLYONCE)) {
      wait_ = nullptr;
    }
  }
  ~ParentWatch() {
    if (wait_ != nullptr) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    if (event_ != nullptr) CloseHandle(event_);
  }
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

 private:
  HANDLE event_ = nullptr;
  HANDLE wait_ = nullptr;
};

}  // namespace

void CatchInterrupts() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // Only a worker finds an event of its own; once is enough.
  static ParentWatch watch;
}

}  // namespace orvane::encode
