/*
 * Windows side of the test support helpers: finding this program's folder, loading libraries and
 * their symbols, steering where the encoder DLL is searched for, clearing the registry store, and
 * measuring the process's memory and handles. The store-folder hook and the file size limit do
 * nothing on this platform. The full-disk helper relies on a link the build placed beside the
 * program. The handle count falls back to the system's handle table when the platform reports
 * zero.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "win32compat/types.h"
// After windows.h, which it needs.
#include <psapi.h>
#include "tests/plugin/run_support.h"

namespace orvane::test_support {

// A null module names this program; the path is cut at the returned length and its last component
// dropped, leaving the folder.
std::filesystem::path ExecutableFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

// A failed load leaves handle_ null, so the destructor frees nothing and Symbol returns null for
// every name.
LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : handle_(LoadLibraryW(file.wstring().c_str())) {}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const bool kEncoderLoadedBesidePlugIn = false;

// An empty folder passes null, which restores the default DLL search order; otherwise the folder
// is added to the search for libraries loaded afterwards.
void UseEncoderFolder(const std::filesystem::path& folder) {
  SetDllDirectoryW(folder.empty() ? nullptr : folder.wstring().c_str());
}

// Does nothing here: on this platform the store is the registry key that ClearStore deletes, not a
// folder.
void UseStoreIn(const std::filesystem::path&) {}

void ClearStore() { RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvane"); }

// The limit has no effect on this platform; constructing and destroying it does nothing.
FileSizeLimit::FileSizeLimit(uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

std::string UnwritableFolder() { return "Z:\\proc"; }

std::optional<std::string> FullDiskBase(const std::filesystem::path&) {
  // wine hands writes through to /dev/full behind the link that the build made;
  // nothing under Windows itself can make one.
  const std::filesystem::path base = ExecutableFolder() / "full-disk";
  // The link is the base name with .mp3 appended, and callers get the base without the extension.
  const std::wstring link = base.wstring() + L".mp3";
  // Opened, not looked up: wine reports no attributes for a device.
  const HANDLE file = CreateFileW(link.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  // With no such link, for example under Windows itself, no full-disk base is offered.
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  CloseHandle(file);
  return base.string();
}

const bool kResidentBytesTrackUse = true;

std::optional<uint64_t> ResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    return std::nullopt;
  }
  return counters.WorkingSetSize;
}

std::optional<uint64_t> HeapBytesInUse() {
  // Asks for the heap count first and adds 16 spare slots for heaps created between the two calls;
  // a count larger than the buffer means the list did not fit, and the result is unknown.
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count == 0 || count > heaps.size()) return std::nullopt;
  uint64_t total = 0;
  for (DWORD i = 0; i < count; ++i) {
    // Each heap is locked while it is walked so its entries hold still; only busy, that is
    // allocated, blocks are summed, so free blocks are left out.
    if (!HeapLock(heaps[i])) return std::nullopt;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

namespace {

// A row of the system's handle table (SystemHandleInformation, class 16).
struct SystemHandleEntry {
  ULONG processId;
  BYTE objectType;
  BYTE flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
using QuerySystemInformationFn = LONG(WINAPI*)(int, PVOID, ULONG, PULONG);

// The handles of this process in the system's handle table, or nullopt.
std::optional<uint64_t> HandlesInSystemTable() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query = reinterpret_cast<QuerySystemInformationFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  if (query == nullptr) return std::nullopt;
  constexpr int kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  // 16384 eight-byte slots make a 128 KiB buffer with 8-byte alignment; each length mismatch
  // doubles it, so eight tries query up to 16 MiB, and any other failure ends the loop.
  std::vector<uint64_t> table(1 << 14);  // 8-byte aligned
  LONG status = 0;
  for (int tries = 0; tries < 8; ++tries) {
    ULONG needed = 0;
    status = query(kSystemHandleInformation, table.data(),
                   static_cast<ULONG>(table.size() * sizeof table[0]), &needed);
    if (status != kInfoLengthMismatch) break;
    table.resize(table.size() * 2);
  }
  if (status != 0) return std::nullopt;
  // A count, then the rows from the first pointer-aligned offset.
  const ULONG rows = *reinterpret_cast<const ULONG*>(table.data());
  const auto* entry = reinterpret_cast<const SystemHandleEntry*>(
      reinterpret_cast<const uint8_t*>(table.data()) + sizeof(ULONG_PTR));
  const ULONG self = GetCurrentProcessId();
  uint64_t count = 0;
  // The table lists the handles of every process; only rows whose processId equals this process
  // are counted.
  for (ULONG i = 0; i < rows; ++i) count += entry[i].processId == self ? 1 : 0;
  return count;
}

}  // namespace

// A zero from GetProcessHandleCount is never returned as is: it is replaced by the system-table
// count, which may itself be nullopt.
std::optional<uint64_t> OpenHandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return std::nullopt;
  // wine reports no handles at all here; its handle table tells.
  if (count == 0) return HandlesInSystemTable();
  return count;
}

}  // namespace orvane::test_support
