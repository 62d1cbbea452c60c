// A byte file: the interface through which the tag component reads, cuts and
// extends the end of an existing file. The order of the virtual operations is
// fixed; do not reorder them.
#pragma once

#include <climits>
#include <cstdint>

namespace orvane::platform {

// Seek origins.
inline constexpr int32_t kSeekBegin = 0;
inline constexpr int32_t kSeekCurrent = 1;
inline constexpr int32_t kSeekEnd = 2;

// Result codes beside 0 (success) and -1 (failure).
inline constexpr int32_t kReadFailed = 1000;
inline constexpr int32_t kWriteShort = 1001;

// Room for a name, terminator included. Windows' ANSI file calls take paths
// of fewer than MAX_PATH (260) characters. POSIX takes paths of up to
// PATH_MAX bytes, terminator included; a path never has more UTF-16 units
// than it has bytes in UTF-8 (or escaped bytes), so every path the system
// can open fits.
#ifdef _WIN32
inline constexpr int32_t kMaxNameUnits = 260;
#else
inline constexpr int32_t kMaxNameUnits = PATH_MAX;
#endif

class ByteFile {
 public:
  virtual ~ByteFile() = default;

  // Opens an existing file read-write, else read-only. 0, or -1 (also for a
  // null name or one of kMaxNameUnits units or more, which is not stored).
  virtual int32_t Open(const char16_t* name) = 0;
  // Closes the file if one is open. Always 0.
  virtual int32_t Close() = 0;
  // Reads up to count bytes, completing short reads; *bytesRead gets the total.
  // 0 (also at the end of the file), or kReadFailed.
  virtual int32_t Read(void* buffer, int32_t count, int32_t* bytesRead) = 0;
  // One write of count bytes. 0, or kWriteShort when fewer were written.
  virtual int32_t Write(const void* buffer, int32_t count, int32_t* bytesWritten) = 0;
  // Moves the position; a move that cannot be made (before the start, or to
  // beyond what 32 bits express) leaves it. Always 0.
  virtual int32_t Seek(int32_t distance, int32_t origin) = 0;
  // Creates the file, or empties it if it exists. 0, or -1 (names as Open).
  virtual int32_t Create(const char16_t* name) = 0;
  // Closes and deletes the file last opened or created. 0, or -1.
  virtual int32_t Delete() = 0;
  // Ends the file at the current position. 0, or -1.
  virtual int32_t Truncate() = 0;
  // The current position, or -1 (also in a file of 2 GiB or more).
  virtual int32_t Tell() = 0;
  // The file's size, or -1 (also for a file of 2 GiB or more).
  virtual int32_t Size() = 0;
  // Copies the stored name into buffer (room for kMaxNameUnits units). Always 0.
  virtual int32_t Name(char16_t* buffer) = 0;
};

}  // namespace orvane::platform
