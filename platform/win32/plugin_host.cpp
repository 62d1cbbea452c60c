// The host program's system services on Windows.
#include "platform/plugin_host.h"
#include "platform/utf8_name.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace orvane::platform {
namespace {

// The system's wide calls take UTF-16 as wchar_t, 16 bits on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string ToUtf8(const wchar_t* text) {
  return WideNameToUtf8(reinterpret_cast<const char16_t*>(text));
}

std::wstring ToWide(const std::string& text) {
  const std::u16string wide = Utf8NameToWide(text);
  return std::wstring(wide.begin(), wide.end());
}

// Turns a system error code into UTF-8 text and trims trailing newlines, spaces and periods from
// it. When the system gives no text, "system error" and the code are used instead.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text, which LocalFree then releases; language 0
  // lets the system pick one.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? ToUtf8(text) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(code);
  return message;
}

}  // namespace

ModuleHandle LoadModuleAt(const std::string& utf8Path, std::string* problem) {
  // No problem boxes for a missing dependency: the caller reports it.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(ToWide(utf8Path).c_str());
  // Read before the error mode is restored, so the code reported is the load's own.
  const DWORD code = GetLastError();
  SetErrorMode(previous);
  if (module == nullptr && problem != nullptr) *problem = SystemMessage(code);
  return reinterpret_cast<ModuleHandle>(module);
}

std::string ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  // Grows the buffer until the name fits. A length equal to the buffer's size means the name was
  // cut, so 260 units become 520 and the call runs again.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // Drops the last separator along with the file name, so the folder has no trailing separator.
  path.resize(slash);
  return ToUtf8(path.c_str());
}

bool IsTerminal(std::FILE* stream) {
  return stream != nullptr && _isatty(_fileno(stream)) != 0;
}

bool SetBinaryMode(std::FILE* stream) {
  return stream != nullptr && _setmode(_fileno(stream), _O_BINARY) != -1;
}

// GetConsoleOutputCP gives 0 when the process has no console; the code page is then neither
// changed nor restored.
Utf8Console::Utf8Console() : previousOutput_(GetConsoleOutputCP()) {
  if (previousOutput_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (previousOutput_ != 0) SetConsoleOutputCP(previousOutput_);
}

}  // namespace orvane::platform
