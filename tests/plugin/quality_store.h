// The quality choice in the store, as the plug-in tests put it there and read
// it back: the value "encoder_mp3" under HKCU\Software\Orvane, through the
// registry calls (the system's on Windows, the stand-in on POSIX). Pointing
// the store at a test folder and clearing it are in run_support.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/little_endian.h"
#include "win32compat/registry.h"

namespace orvane::test_support {

inline constexpr char kQualityKeyPath[] = "Software\\Orvane";
inline constexpr char kQualityValueName[] = "encoder_mp3";

// The quality key opened for writing, created when missing, closed with the
// object. The caller checks created() and Set() as strictly as it needs.
class QualityKey {
 public:
  QualityKey()
      : created_(RegCreateKeyExA(HKEY_CURRENT_USER, kQualityKeyPath, 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr)) {}
  ~QualityKey() {
    if (created_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  QualityKey(const QualityKey&) = delete;
  QualityKey& operator=(const QualityKey&) = delete;

  // What RegCreateKeyExA returned.
  LONG created() const { return created_; }

  // Sets the value to data with the given type; what RegSetValueExA returned.
  LONG Set(DWORD type, const std::vector<uint8_t>& data) const {
    return RegSetValueExA(key_, kQualityValueName, 0, type, data.data(),
                          static_cast<DWORD>(data.size()));
  }

 private:
  HKEY key_ = nullptr;
  LONG created_;
};

// The four bytes of a REG_DWORD holding value, as the plug-in stores a row.
inline std::vector<uint8_t> QualityDword(int32_t value) {
  std::vector<uint8_t> data(4);
  platform::WriteLE32(data.data(), static_cast<uint32_t>(value));
  return data;
}

// Stores the value with the given type and bytes; a key that cannot be
// created is fatal to the caller's step.
inline void StoreQuality(DWORD type, const std::vector<uint8_t>& data) {
  const QualityKey key;
  ASSERT_EQ(key.created(), ERROR_SUCCESS);
  EXPECT_EQ(key.Set(type, data), ERROR_SUCCESS);
}

// Stores a row index as the plug-in does.
inline void StoreQuality(int32_t index) { StoreQuality(REG_DWORD, QualityDword(index)); }

// The stored row index when the value is a REG_DWORD of four bytes; nullopt
// without the key or the value, or with a value of another kind.
inline std::optional<int32_t> StoredQuality() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kQualityKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  BYTE data[4] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  const LONG result = RegQueryValueExA(key, kQualityValueName, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
  return platform::ReadLE32Signed(data);
}

}  // namespace orvane::test_support
