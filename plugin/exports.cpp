// The five exports of the encoding run. Each catches everything: no exception
// may reach the host, which knows only the results.
#include "plugin/exports.h"

#include "plugin/encoding_run.h"
#include "plugin/query_encoder.h"

extern "C" {

ORVANE_EXPORT const char* QueryEncoder(void) {
  try {
    return orvane::plugin::QueryEncoderVersion();
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT const char* OpenEx(const char* path, const TrackInfo* trackInfo, uint32_t reserved,
                                 uint32_t sampleRate, uint32_t channelCount, uint32_t flags) {
  static_cast<void>(reserved);
  try {
    return orvane::plugin::OpenRunEx(path, trackInfo, sampleRate, channelCount, flags);
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT const char* Open(const char* path, const TrackInfo* trackInfo, uint32_t reserved) {
  static_cast<void>(reserved);
  try {
    return orvane::plugin::OpenRun(path, trackInfo);
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT int32_t Write(const void* samples, uint32_t byteCount) {
  try {
    return orvane::plugin::WriteRun(samples, byteCount);
  } catch (...) {
    return 0;
  }
}

ORVANE_EXPORT int32_t Close(void) {
  try {
    orvane::plugin::CloseRun();
  } catch (...) {
    // The run is over either way; only the tag can be missing.
  }
  return 0;
}

}  // extern "C"
