/*
 * Starts worker copies of this same program on Windows and talks to them over two anonymous pipes,
 * and reads and writes a worker's own standard streams. Start finds the program's path, makes the
 * pipes with only the child's ends inheritable, builds a quoted UTF-16 command line, creates the
 * child suspended, makes its named interrupt event, then resumes it and hands the parent's pipe
 * ends, the process and the event to a Win32Worker. Win32Worker sends and receives through
 * WriteAll and ReadSome and sets the event to interrupt. Handle closes whatever it still owns, so
 * each early return in Start closes what was made so far.
 */
#include <windows.h>

#include <string>

#include "apps/encode/process/process.h"
#include "apps/encode/process/win32/interrupt_event.h"
#include "platform/utf8_name.h"

namespace orvane::encode {
namespace {

// Owns one system handle and closes it on destruction or Reset; both null and INVALID_HANDLE_VALUE
// count as empty and are not closed.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  // Lets a creating call write straight into the owned slot; a handle already held would be
  // overwritten without being closed, so it is used here only on empty Handles.
  HANDLE* out() { return &handle_; }
  // Gives up ownership without closing, for handing the handle on to another owner.
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void Reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Writes in pieces of at most 65536 bytes so each count fits a DWORD, e.g. 150000 bytes go as
// 65536, 65536 and 18928; a failed write, or one that writes nothing, gives false.
bool WriteAll(HANDLE handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done > 65536 ? 65536 : bytes.size() - done);
    if (!WriteFile(handle, bytes.data() + done, want, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Returns the bytes read, 0 at end of data or -1 on failure; a broken pipe, which a reader gets
// once the other side has closed its end, counts as end of data.
long ReadSome(HANDLE handle, char* buffer, size_t size) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(size > 65536 ? 65536 : size);
  if (!ReadFile(handle, buffer, want, &got, nullptr)) {
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

// One argument as the C runtime's command-line parser reads it back:
// quotes around it, backslashes doubled only before a quote.
std::u16string Quoted(const std::u16string& arg) {
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (const char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // A quote after n backslashes gets 2n+1 of them, so a\"b is written as a\\\"b and read back as
    // a\"b.
    if (c == u'"') out.append(backslashes * 2 + 1, u'\\');
    else out.append(backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

// The system's wide-character calls take UTF-16 as wchar_t, which is 16 bits
// on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// A writable wchar_t view of the string's own buffer, valid until the string is resized.
wchar_t* Wide(std::u16string* text) { return reinterpret_cast<wchar_t*>(text->data()); }

class Win32Worker final : public WorkerProcess {
 public:
  Win32Worker(HANDLE process, HANDLE interrupt, HANDLE input, HANDLE output)
      : process_(process), interrupt_(interrupt), input_(input), output_(output) {}
  // Both pipe ends are closed before waiting, so the worker reads end of input and its writes to
  // the parent fail; destroying a worker then blocks until its process has exited.
  ~Win32Worker() override {
    input_.Reset();
    output_.Reset();
    Wait();
  }

  bool Send(const std::string& bytes) override { return WriteAll(input_.get(), bytes); }
  long Receive(char* buffer, size_t size) override { return ReadSome(output_.get(), buffer, size); }
  void CloseInput() override { input_.Reset(); }
  // Sets the named event the worker waits on; it was made manual-reset, so it stays set.
  void Interrupt() override { SetEvent(interrupt_.get()); }
  // The worker ends with code 130, the status EncodeWork's header gives for an interrupted run.
  void Kill() override { TerminateProcess(process_.get(), 130); }
  int Wait() override {
    WaitForSingleObject(process_.get(), INFINITE);
    // 1 is what Wait returns if the exit code cannot be read.
    DWORD code = 1;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<int>(code);
  }

 private:
  Handle process_;
  Handle interrupt_;
  Handle input_;
  Handle output_;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::vector<std::string>& args,
                                                    std::string* problem) {
  // Starts with MAX_PATH characters and doubles the buffer until the path fits; a length equal to
  // the buffer size means it was cut short, e.g. 260 grows to 520.
  std::u16string self(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, Wide(&self), static_cast<DWORD>(self.size()));
    if (length == 0) {
      *problem = "cannot find this program to start a worker";
      return nullptr;
    }
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  // Only the child's ends are inheritable.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle toChildRead, toChildWrite, fromChildRead, fromChildWrite;
  // Both pipes are made inheritable, then the parent's two ends are made not inheritable again, so
  // the child holds only its input's read end and its output's write end.
  if (!CreatePipe(toChildRead.out(), toChildWrite.out(), &inherit, 0) ||
      !CreatePipe(fromChildRead.out(), fromChildWrite.out(), &inherit, 0) ||
      !SetHandleInformation(toChildWrite.get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(fromChildRead.get(), HANDLE_FLAG_INHERIT, 0)) {
    *problem = "cannot make a pipe for a worker";
    return nullptr;
  }
  // The program's own path comes first, quoted like the arguments, as the child's argv[0].
  std::u16string commandLine = Quoted(self);
  // Appended piece by piece: u" " + text trips a false -Wrestrict in GCC 12's
  // optimised builds.
  for (const std::string& arg : args) {
    commandLine += u' ';
    // Each argument arrives as UTF-8 and is turned into UTF-16 before quoting.
    commandLine += Quoted(platform::Utf8NameToWide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = toChildRead.get();
  startup.hStdOutput = fromChildWrite.get();
  // The child is given the parent's standard error handle rather than a pipe.
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // Held until its interrupt event exists, which is named after its id.
  if (!CreateProcessW(Wide(&self), Wide(&commandLine), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &info)) {
    *problem = "cannot start a worker (system problem " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  // The thread handle is needed only to resume the child and is closed when Start returns.
  Handle thread(info.hThread);
  Handle process(info.hProcess);
  Handle interrupt(
      CreateEventA(nullptr, TRUE, FALSE, InterruptEventName(info.dwProcessId).c_str()));
  // If the event cannot be made or the thread cannot be resumed, the suspended child is ended with
  // code 1, so no worker runs without its event; the error code is read first, before
  // TerminateProcess can change it.
  if (interrupt.get() == nullptr || ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const DWORD code = GetLastError();
    TerminateProcess(process.get(), 1);
    *problem = "cannot start a worker (system problem " + std::to_string(code) + ")";
    return nullptr;
  }
  // The worker takes the raw handles and the local Handles release them; the child's own pipe ends
  // are still closed on return, so the parent keeps none of them.
  auto worker = std::make_unique<Win32Worker>(process.get(), interrupt.get(), toChildWrite.get(),
                                               fromChildRead.get());
  // Owned by the worker from here on.
  process.Release();
  interrupt.Release();
  toChildWrite.Release();
  fromChildRead.Release();
  return worker;
}

// A worker's standard input is the parent's pipe, so this reads what the parent sends.
long ReceiveFromParent(char* buffer, size_t size) {
  return ReadSome(GetStdHandle(STD_INPUT_HANDLE), buffer, size);
}

bool SendToParent(const std::string& bytes) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

uint32_t ThisProcessId() { return GetCurrentProcessId(); }

// A process that exists but cannot be opened for lack of access counts as running; otherwise it
// runs while a wait with no timeout times out, and an exited process, being signalled, gives
// false.
bool ProcessIsRunning(uint32_t pid) {
  Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (process.get() == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace orvane::encode
