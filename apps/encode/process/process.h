// Worker processes of orvane-encode: the program started again with its
// standard input and output on pipes to the parent and its standard error
// shared (posix/process.cpp, win32/process.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::encode {

class WorkerProcess {
 public:
  // Starts this program with args. Null with a one-line reason in *error.
  static std::unique_ptr<WorkerProcess> Start(const std::vector<std::string>& args,
                                              std::string* problem);
  // Closes the pipes and waits for the process to end.
  virtual ~WorkerProcess() = default;

  // Writes all of bytes to its input; false once it can take no more.
  virtual bool Send(const std::string& bytes) = 0;
  // Reads what it wrote: the count, 0 at the end, below 0 on failure.
  virtual long Receive(char* buffer, size_t size) = 0;
  // Ends its input: a worker then finishes and exits.
  virtual void CloseInput() = 0;
  // Asks it to stop as Ctrl-C would (its output is removed): SIGINT on
  // POSIX, on Windows an event that the worker watches. Safe from any
  // thread.
  virtual void Interrupt() = 0;
  // Ends it at once. Safe from any thread.
  virtual void Kill() = 0;
  // Waits for it to end; its exit status.
  virtual int Wait() = 0;
};

// This process's id.
uint32_t ThisProcessId();
// True when a process with that id is running (or may be: one that this
// user may not look at counts as running).
bool ProcessIsRunning(uint32_t pid);

// The worker's side: reads from the parent (its standard input), as Receive.
long ReceiveFromParent(char* buffer, size_t size);
// Writes all of bytes to the parent (its standard output).
bool SendToParent(const std::string& bytes);

}  // namespace orvane::encode
