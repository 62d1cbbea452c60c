// The registry calls of the quality store on POSIX, over one per-user file in
// the text format of .reg exports (or a private file of the same form, loaded
// as an application key). Each call reads the file afresh; each change
// rewrites it whole through a temporary file and a rename, so readers see the
// old text or the new, never a torn one. A file that does not parse is never
// written over, nor is a special file (a FIFO, a device) that stands in the
// store's place: it is not a store that can be read. A store that is a
// symbolic link is rewritten where the link leads, and stays a link. A change
// holds the editors' lock of platform's HandleFile (flock) on a file beside
// the store from its read to its rename, so that two programs storing at
// once lose neither change. The files are platform's HandleFile: the store's
// names are taken whole, bytes the locale does not know included.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_lock.h"
#include "platform/handle_file.h"
#include "platform/utf8_name.h"
#include "win32compat/posix/registry_text.h"
#include "win32compat/registry.h"

struct HKEY__ {
  std::string file;  // the store that holds the key
  std::string path;  // full key name, "HKEY_CURRENT_USER\..."
  REGSAM access;
};

namespace orvane::win32compat {
namespace {

constexpr char kRootName[] = "HKEY_CURRENT_USER";
constexpr char kStoreFolder[] = "/orvane";
constexpr char kStoreFile[] = "/registry.reg";
// A store larger than this is not ours to rewrite.
constexpr int32_t kMaxStoreBytes = 16 << 20;
// Links followed from the store's name to its file, as the system's own limit
// on a path's links.
constexpr int kMaxLinkHops = 40;
// Bytes read or written in one call.
constexpr int32_t kChunkBytes = 8192;
// Names tried for a temporary file before giving up: each is taken only when
// nothing has it yet, and one left by a program that died is skipped.
constexpr int kTemporaryNameTries = 100;

// $XDG_CONFIG_HOME when it is an absolute path (the XDG rule), else ~/.config.
std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == 0) return std::string();
  return std::string(home) + "/.config";
}

// The file that HKEY_CURRENT_USER stands for now: the one it is mapped onto
// for this process, else the user's; "" when there is no home to hold it.
std::string CurrentUserStore() {
  const char* mapped = std::getenv(kRegistryOverrideVariable);
  if (mapped != nullptr && mapped[0] == '/') return mapped;
  const std::string config = ConfigFolder();
  return config.empty() ? config : config + kStoreFolder + kStoreFile;
}

// Reads the store in path. An absent file is an empty store; ERROR_BADDB for
// a file that does not parse, ERROR_ACCESS_DENIED for one that cannot be read
// (a FIFO, a device or a folder among them: only a regular file is a store).
LONG LoadStore(const std::string& path, std::optional<RegistryText>* store) {
  if (path.empty()) return ERROR_ACCESS_DENIED;
  // A special file is not even opened: opening a device may act on it.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return ERROR_ACCESS_DENIED;
    store->emplace();
    return ERROR_SUCCESS;
  }
  if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  platform::HandleFile file(platform::NameCalls::kFull);
  if (file.Open(platform::Utf8NameToWide(path).c_str()) != 0) return ERROR_ACCESS_DENIED;
  // -1: a file of 2 GiB or more.
  const int32_t size = file.Size();
  if (size < 0 || size > kMaxStoreBytes) return ERROR_BADDB;
  std::string text;
  char buffer[kChunkBytes];
  for (;;) {
    int32_t got = 0;
    if (file.Read(buffer, kChunkBytes, &got) != 0) return ERROR_ACCESS_DENIED;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > static_cast<size_t>(kMaxStoreBytes)) return ERROR_BADDB;
    if (got < kChunkBytes) break;
  }
  *store = RegistryText::Parse(text);
  return *store ? ERROR_SUCCESS : ERROR_BADDB;
}

// The file that a change of the store in path is written to: path itself,
// or, where path is a symbolic link, the file that the links lead to (a
// relative link from the folder that holds it), so that a store kept
// elsewhere and linked into place stays linked. Empty when the links loop or
// cannot be read.
std::string WriteTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return std::string();
    link.resize(static_cast<size_t>(length));
    if (link.front() != '/') link = target.substr(0, target.rfind('/') + 1) + link;
    target = std::move(link);
  }
  return std::string();
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  return MakeFolder(path.substr(0, slash)) && (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

// Writes text from the file's start in chunks, each whole; false at the
// first that is not.
bool WriteAll(platform::HandleFile& file, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const auto count = static_cast<int32_t>(std::min<size_t>(kChunkBytes, text.size() - done));
    int32_t written = 0;
    if (file.Write(text.data() + done, count, &written) != 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Creates a temporary file beside target under a name that nothing had, for
// the user alone. Its name, or "" when none could be had.
std::string CreateTemporary(const std::string& target, platform::HandleFile& file) {
  static std::atomic<uint32_t> count{0};
  const std::string base = target + "." + std::to_string(getpid()) + ".";
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    std::string name = base + std::to_string(count.fetch_add(1));
    if (file.CreateNew(platform::Utf8NameToWide(name).c_str()) == 0) return name;
  }
  return std::string();
}

// Replaces the store in path with the rendered text: a temporary file in the
// folder of the store's file (where path's links lead), flushed to disk, then
// renamed over it. A special file there is not replaced.
LONG SaveStore(const std::string& path, const RegistryText& store) {
  const std::string target = WriteTarget(path);
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos || slash == 0) return ERROR_ACCESS_DENIED;
  if (!MakeFolder(target.substr(0, slash))) return ERROR_ACCESS_DENIED;
  struct stat old {};
  const bool exists = lstat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return ERROR_ACCESS_DENIED;
  platform::HandleFile file(platform::NameCalls::kFull);
  const std::string temp = CreateTemporary(target, file);
  if (temp.empty()) return ERROR_ACCESS_DENIED;
  // The old store's permissions go over to the new one; a new store stays
  // the user's alone.
  if (exists) static_cast<void>(chmod(temp.c_str(), old.st_mode & 07777));
  const bool written = WriteAll(file, store.Render()) && file.Flush() == 0;
  file.Close();
  if (!written || rename(temp.c_str(), target.c_str()) != 0) {
    file.Delete();
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// The writers' lock of the store in target: held from construction (which
// waits for another holder) to destruction. Readers take none: the rename
// gives them a whole file either way.
class StoreLock {
 public:
  // Beside the file that the store's links lead to, so that programs that
  // reach it through different links share the lock.
  explicit StoreLock(const std::string& path) {
    const std::string target = WriteTarget(path);
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash == 0 || !MakeFolder(target.substr(0, slash))) return;
    const std::u16string name = platform::Utf8NameToWide(target + ".lock");
    // Made for the user alone the first time; another program may make it
    // between the two calls, so the open is tried again.
    if (file_.Open(name.c_str()) != 0 && file_.CreateNew(name.c_str()) != 0 &&
        file_.Open(name.c_str()) != 0) {
      return;
    }
    held_ = file_.Lock(platform::FileLockMode::kExclusive, -1) == platform::FileLockResult::kLocked;
  }
  // Closing the file releases the lock.
  bool held() const { return held_; }

 private:
  platform::HandleFile file_{platform::NameCalls::kFull};
  bool held_ = false;
};

struct KeyPlace {
  std::string file;
  std::string path;
};

bool IsPredefined(HKEY key) { return reinterpret_cast<uintptr_t>(key) - 0x80000000u < 0x100u; }

// The store and full name of key, or nullopt for a handle that is not a key.
std::optional<KeyPlace> KeyPath(HKEY key) {
  if (key == HKEY_CURRENT_USER) return KeyPlace{CurrentUserStore(), kRootName};
  // Other predefined roots (0x80000000 and up) do not exist here.
  if (key == nullptr || IsPredefined(key)) return std::nullopt;
  return KeyPlace{key->file, key->path};
}

REGSAM KeyAccess(HKEY key) { return key == HKEY_CURRENT_USER ? KEY_ALL_ACCESS : key->access; }

bool HasControl(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// base + "\" + subKey; nullopt when subKey has an empty part or a control
// character, which a section line could not hold.
std::optional<std::string> JoinKey(const std::string& base, const char* subKey) {
  if (subKey == nullptr || subKey[0] == 0) return base;
  const std::string_view sub(subKey);
  if (HasControl(sub) || sub.front() == '\\' || sub.back() == '\\' ||
      sub.find("\\\\") != std::string_view::npos) {
    return std::nullopt;
  }
  return base + "\\" + std::string(sub);
}

// For the calls that open a key: the full name of subKey below key, and the
// store as it is now. ERROR_INVALID_HANDLE for a handle that is not a key,
// ERROR_INVALID_PARAMETER for a subkey that cannot be one, else what
// LoadStore gives.
LONG LoadForSubKey(HKEY key, const char* subKey, KeyPlace* place,
                   std::optional<RegistryText>* store) {
  const std::optional<KeyPlace> base = KeyPath(key);
  if (!base) return ERROR_INVALID_HANDLE;
  std::optional<std::string> joined = JoinKey(base->path, subKey);
  if (!joined) return ERROR_INVALID_PARAMETER;
  *place = KeyPlace{base->file, std::move(*joined)};
  return LoadStore(place->file, store);
}

// The root always exists; any other key when the store has it.
bool KeyExists(const RegistryText& store, const std::string& path) {
  return path == kRootName || store.HasKey(path);
}

std::string_view ValueName(const char* name) { return name == nullptr ? std::string_view() : name; }

LONG NewHandle(KeyPlace place, REGSAM access, PHKEY result) {
  *result = new HKEY__{std::move(place.file), std::move(place.path), access};
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace orvane::win32compat

using orvane::win32compat::KeyAccess;
using orvane::win32compat::KeyExists;
using orvane::win32compat::KeyPath;
using orvane::win32compat::LoadForSubKey;
using orvane::win32compat::RegistryText;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  static_cast<void>(options);
  try {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    orvane::win32compat::KeyPlace place;
    std::optional<RegistryText> store;
    if (const LONG rc = LoadForSubKey(key, subKey, &place, &store); rc != ERROR_SUCCESS) return rc;
    if (!KeyExists(*store, place.path)) return ERROR_FILE_NOT_FOUND;
    return orvane::win32compat::NewHandle(std::move(place), access, result);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  try {
    if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
    const std::optional<orvane::win32compat::KeyPlace> place = KeyPath(key);
    if (!place) return ERROR_INVALID_HANDLE;
    if ((KeyAccess(key) & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    std::optional<RegistryText> store;
    if (const LONG rc = orvane::win32compat::LoadStore(place->file, &store); rc != ERROR_SUCCESS) {
      return rc;
    }
    const orvane::win32compat::RegistryValue* value =
        store->Find(place->path, orvane::win32compat::ValueName(valueName));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    const DWORD needed = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
      if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
      }
      if (needed != 0) std::memcpy(data, value->data.data(), needed);
    }
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition) {
  static_cast<void>(reserved);
  static_cast<void>(keyClass);
  static_cast<void>(security);
  try {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Only lasting keys: the store has no notion of a volatile one.
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    orvane::win32compat::KeyPlace place;
    std::optional<RegistryText> store;
    if (const LONG rc = LoadForSubKey(key, subKey, &place, &store); rc != ERROR_SUCCESS) return rc;
    bool exists = KeyExists(*store, place.path);
    if (!exists) {
      // Read again under the lock: another program may have stored meanwhile.
      const orvane::win32compat::StoreLock lock(place.file);
      if (!lock.held()) return ERROR_ACCESS_DENIED;
      if (const LONG rc = orvane::win32compat::LoadStore(place.file, &store); rc != ERROR_SUCCESS) {
        return rc;
      }
      exists = KeyExists(*store, place.path);
      if (!exists) {
        store->AddKey(place.path);
        if (const LONG rc = orvane::win32compat::SaveStore(place.file, *store); rc != ERROR_SUCCESS) {
          return rc;
        }
      }
    }
    if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return orvane::win32compat::NewHandle(std::move(place), access, result);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
  static_cast<void>(reserved);
  try {
    const std::optional<orvane::win32compat::KeyPlace> place = KeyPath(key);
    if (!place) return ERROR_INVALID_HANDLE;
    if ((KeyAccess(key) & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    const std::string_view name = orvane::win32compat::ValueName(valueName);
    if ((data == nullptr && size != 0) || orvane::win32compat::HasControl(name)) {
      return ERROR_INVALID_PARAMETER;
    }
    const orvane::win32compat::StoreLock lock(place->file);
    if (!lock.held()) return ERROR_ACCESS_DENIED;
    std::optional<RegistryText> store;
    if (const LONG rc = orvane::win32compat::LoadStore(place->file, &store); rc != ERROR_SUCCESS) {
      return rc;
    }
    orvane::win32compat::RegistryValue value;
    value.type = type;
    if (size != 0) value.data.assign(data, data + size);
    store->Set(place->path, name, value);
    return orvane::win32compat::SaveStore(place->file, *store);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LONG RegLoadAppKeyA(LPCSTR file, PHKEY result, REGSAM access, DWORD options, DWORD reserved) {
  static_cast<void>(options);
  try {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (file == nullptr || file[0] != '/' || reserved != 0) return ERROR_INVALID_PARAMETER;
    // A file that is there must be a store; a missing one is an empty store.
    std::optional<RegistryText> store;
    if (const LONG rc = orvane::win32compat::LoadStore(file, &store); rc != ERROR_SUCCESS) return rc;
    return orvane::win32compat::NewHandle({file, orvane::win32compat::kRootName}, access, result);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

LONG RegOverridePredefKey(HKEY key, HKEY newKey) {
  if (key != HKEY_CURRENT_USER) return ERROR_INVALID_PARAMETER;
  if (newKey == nullptr) {
    return unsetenv(orvane::win32compat::kRegistryOverrideVariable) == 0 ? ERROR_SUCCESS
                                                                     : ERROR_OUTOFMEMORY;
  }
  // Only the root of a loaded store can stand for HKEY_CURRENT_USER: its
  // sections are named as the user's are.
  if (newKey == HKEY_CURRENT_USER || orvane::win32compat::IsPredefined(newKey) ||
      newKey->path != orvane::win32compat::kRootName || newKey->file.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  return setenv(orvane::win32compat::kRegistryOverrideVariable, newKey->file.c_str(), 1) == 0
             ? ERROR_SUCCESS
             : ERROR_OUTOFMEMORY;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  if (!KeyPath(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}
