// The five exports of the encoding run. Each catches everything: no exception
// may reach the host, which knows only the results. Each does its work under
// the process lock: the run is one for the whole process, and a host that
// calls from two threads at once gets one call after the other (a second
// Open while a run is open is refused, a Write after another thread's Close
// fails), never two calls inside the encoder or the file at the same time.
#include "plugin/exports.h"

#include "platform/process_lock.h"
#include "plugin/encoding_run.h"
#include "plugin/query_encoder.h"

using orvane::platform::ProcessLockHolder;

extern "C" {

ORVANE_EXPORT const char* QueryEncoder(void) {
  try {
    const ProcessLockHolder lock;
    return orvane::plugin::QueryEncoderVersion();
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT const char* OpenEx(const char* path, const TrackInfo* trackInfo, uint32_t reserved,
                                 uint32_t sampleRate, uint32_t channelCount, uint32_t flags) {
  static_cast<void>(reserved);
  try {
    const ProcessLockHolder lock;
    return orvane::plugin::OpenRunEx(path, trackInfo, sampleRate, channelCount, flags);
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT const char* Open(const char* path, const TrackInfo* trackInfo, uint32_t reserved) {
  static_cast<void>(reserved);
  try {
    const ProcessLockHolder lock;
    return orvane::plugin::OpenRun(path, trackInfo);
  } catch (...) {
    return nullptr;
  }
}

ORVANE_EXPORT int32_t Write(const void* samples, uint32_t byteCount) {
  try {
    const ProcessLockHolder lock;
    return orvane::plugin::WriteRun(samples, byteCount);
  } catch (...) {
    return 0;
  }
}

ORVANE_EXPORT int32_t Close(void) {
  try {
    const ProcessLockHolder lock;
    orvane::plugin::CloseRun();
  } catch (...) {
    // The run is over either way; only the tag can be missing.
  }
  return 0;
}

}  // extern "C"
