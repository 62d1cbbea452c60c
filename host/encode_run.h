// One input through the plug-in, in the player's calling order: OpenEx with
// the file's format, Write chunk by chunk, Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/encode_plugin.h"
#include "plugin/track_info.h"

namespace orvane::host {

struct EncodeJob {
  std::string input;       // UTF-8
  std::string outputBase;  // UTF-8, without ".mp3"
  const TrackInfo* track = nullptr;  // null: no tag
  size_t chunkBytes = 8192;          // rounded down to whole frames
  std::FILE* progressOut = nullptr;  // null: no progress line
};

struct EncodeResult {
  bool ok = false;
  std::string error;       // one line, when !ok
  std::string outputPath;  // UTF-8, the file the plug-in wrote
  uint64_t frames = 0;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
};

// The plug-in takes paths of at most this many bytes, in the ANSI code page.
inline constexpr size_t kMaxOutputBaseBytes = 255;

// Encodes job.input. On a failure after the output was opened, the run is
// still closed and the incomplete output removed.
EncodeResult EncodeFile(const PluginApi& api, const EncodeJob& job);

// Bytes per Write for a frame size: chunkBytes rounded down to whole frames,
// one frame at least.
size_t AlignedChunkBytes(size_t chunkBytes, size_t frameBytes);

}  // namespace orvane::host
