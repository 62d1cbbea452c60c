// Ctrl-C and requests to stop (SIGINT and SIGTERM on POSIX; Ctrl-C and
// Ctrl-Break on Windows) turned into a flag that the encoding loop reads
// between chunks, so that the file being written is closed and removed
// rather than left cut short.
#pragma once

namespace orvane::encode {

// The exit status of a run that was interrupted.
inline constexpr int kExitInterrupted = 130;

// Installs the handlers for the process (posix/interrupt.cpp,
// win32/interrupt.cpp). On POSIX a read that waits is not restarted
// after the signal, so a worker waiting for its next file stops waiting.
void CatchInterrupts();

// True once an interrupt came.
bool Interrupted();

// Raises the flag as an interrupt does (a parent passing one on; tests).
void RequestInterrupt();

// Lowers the flag again (tests).
void ClearInterrupt();

}  // namespace orvane::encode
