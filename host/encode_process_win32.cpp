/*
 * Starts a second copy of the running program as a worker, with its standard input and output
 * joined to the parent through two anonymous pipes. Start finds this executable's path, makes
 * pipes whose parent ends are not inheritable, widens and quotes each UTF-8 argument, and creates
 * the child. Win32Worker then owns the process handle and the parent's two pipe ends.
 * ReceiveFromParent and SendToParent are the worker's side of the same byte streams, over its
 * standard handles.
 */
#include <windows.h>

#include "host/encode_process.h"

namespace orvane::host {
namespace {

// Handle owns one HANDLE, which it closes on Reset or destruction, and it treats null and
// INVALID_HANDLE_VALUE alike as empty. Release hands ownership out without closing.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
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

bool WriteAll(HANDLE handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    // Each write is at most 65536 bytes, so the count fits a DWORD: 100000 bytes go as 65536 then
    // 34464. A zero-byte write counts as failure so the loop cannot spin.
    const DWORD want = static_cast<DWORD>(bytes.size() - done > 65536 ? 65536 : bytes.size() - done);
    if (!WriteFile(handle, bytes.data() + done, want, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

long ReadSome(HANDLE handle, char* buffer, size_t size) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(size > 65536 ? 65536 : size);
  if (!ReadFile(handle, buffer, want, &got, nullptr)) {
    // A broken pipe means the other end closed and is reported as 0, like end of file. Any other
    // error gives -1.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

std::wstring Wide(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  // The length includes the terminator, so 1 means empty input and 0 a failed conversion. Both
  // give an empty string.
  if (units <= 1) return {};
  std::wstring out(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), units);
  out.resize(static_cast<size_t>(units) - 1);
  return out;
}

// One argument as the C runtime's command-line parser reads it back:
// quotes around it, backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one to escape the quote, so a\"b becomes
    // a\\\"b.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

class Win32Worker final : public WorkerProcess {
 public:
  Win32Worker(HANDLE process, HANDLE input, HANDLE output)
      : process_(process), input_(input), output_(output) {}
  // Both pipe ends are closed first, so the worker sees the end of its input. Destruction then
  // blocks until the worker exits.
  ~Win32Worker() override {
    input_.Reset();
    output_.Reset();
    Wait();
  }

  bool Send(const std::string& bytes) override { return WriteAll(input_.get(), bytes); }
  long Receive(char* buffer, size_t size) override { return ReadSome(output_.get(), buffer, size); }
  void CloseInput() override { input_.Reset(); }
  void Interrupt() override {}
  void Kill() override { TerminateProcess(process_.get(), 130); }
  int Wait() override {
    WaitForSingleObject(process_.get(), INFINITE);
    // The exit code stays 1 if GetExitCodeProcess fails.
    DWORD code = 1;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<int>(code);
  }

 private:
  Handle process_;
  Handle input_;
  Handle output_;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::vector<std::string>& args,
                                                    std::string* error) {
  std::wstring self(MAX_PATH, L'\0');
  // A length equal to the buffer size means the path was cut, so the buffer doubles and the call
  // repeats: 260, then 520.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) {
      *error = "cannot find this program to start a worker";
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
  // Both pipes start inheritable, then the parent's ends lose inheritance. If the child held the
  // write end of its own input, closing the parent's copy would never end that input.
  if (!CreatePipe(toChildRead.out(), toChildWrite.out(), &inherit, 0) ||
      !CreatePipe(fromChildRead.out(), fromChildWrite.out(), &inherit, 0) ||
      !SetHandleInformation(toChildWrite.get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(fromChildRead.get(), HANDLE_FLAG_INHERIT, 0)) {
    *error = "cannot make a pipe for a worker";
    return nullptr;
  }
  std::wstring commandLine = Quoted(self);
  for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = toChildRead.get();
  startup.hStdOutput = fromChildWrite.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &info)) {
    *error = "cannot start a worker (system error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  CloseHandle(info.hThread);
  // Releasing moves the parent's ends into the worker. The child's ends close here with their
  // Handle objects, so the parent reads a broken pipe once the child exits.
  return std::make_unique<Win32Worker>(info.hProcess, toChildWrite.Release(),
                                       fromChildRead.Release());
}

long ReceiveFromParent(char* buffer, size_t size) {
  return ReadSome(GetStdHandle(STD_INPUT_HANDLE), buffer, size);
}

bool SendToParent(const std::string& bytes) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

}  // namespace orvane::host
