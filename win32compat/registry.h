// The registry calls that the quality store makes. On Windows they are the
// system's own. On POSIX posix/registry.cpp stands in for them with the same
// names and results, over a per-user file in the text format of .reg exports:
// $XDG_CONFIG_HOME/orvane/registry.reg (else ~/.config/orvane/registry.reg).
// Only HKEY_CURRENT_USER and its subkeys exist there, and the keys of private
// files of the same form loaded with RegLoadAppKeyA.
#pragma once

#include "win32compat/types.h"

#ifndef _WIN32
#include <cstdint>

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The store's file exists but is not in the format: it is neither read nor
// rewritten.
inline constexpr LONG ERROR_BADDB = 1009;

// Opens an existing key. ERROR_FILE_NOT_FOUND when there is none.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Copies a value's data into data (capacity *size bytes). *size gets the
// value's size; ERROR_MORE_DATA (buffer untouched) when it does not fit;
// a null data asks for the size only. *type gets the value's type.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
// Opens a key, creating it (and writing the store) when it does not exist.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
// Sets a value and rewrites the store; every other key and value stays as it
// was. ERROR_ACCESS_DENIED on a key opened without KEY_SET_VALUE.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Frees a key handle; HKEY_CURRENT_USER itself is left alone.
LONG RegCloseKey(HKEY key);

// Opens the store in file (an absolute path; created at the first write)
// apart from the user's: the handle is its root, under which keys are named
// as under HKEY_CURRENT_USER. ERROR_BADDB for a file that is not a store.
LONG RegLoadAppKeyA(LPCSTR file, PHKEY result, REGSAM access, DWORD options, DWORD reserved);
// Maps HKEY_CURRENT_USER onto newKey, the root of a store from
// RegLoadAppKeyA, for every module of the process (each links its own copy
// of these calls, so the mapping lives in the environment, under
// kRegistryOverrideVariable; child processes inherit it). A null newKey maps
// it back to the user's store. Keys opened before keep their store.
// ERROR_INVALID_PARAMETER for any other pair of keys.
LONG RegOverridePredefKey(HKEY key, HKEY newKey);

namespace orvane::win32compat {
inline constexpr char kRegistryOverrideVariable[] = "ORVANE_REGISTRY_CURRENT_USER";
}  // namespace orvane::win32compat
#endif
