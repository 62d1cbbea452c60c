#include <signal.h>

#include "apps/encode/process/interrupt.h"

namespace orvane::encode {
namespace {

extern "C" void OnInterrupt(int) { RequestInterrupt(); }

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read ends with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace orvane::encode
