#include <windows.h>

#include "host/encode_interrupt.h"

namespace orvane::host {
namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RequestInterrupt();
  return TRUE;  // handled: the encoding loop ends the run itself
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

}  // namespace orvane::host
