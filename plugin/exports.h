// The plug-in's boundary: six plain C functions under undecorated names.
// No exception crosses it; failures show only in the results.
#pragma once

#include <cstdint>

#include "plugin/track_info.h"
#include "win32compat/types.h"

#ifdef _WIN32
#define ORVANE_EXPORT __declspec(dllexport)
#else
#define ORVANE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// "LAME <major>.<minor>" of the encoder library, or null when it cannot be
// loaded or reports no version. Valid until the next call.
ORVANE_EXPORT const char* QueryEncoder(void);
// Stores the sample format (when the low 16 bits of flags are 0) and opens a
// run as Open does. Null on failure.
ORVANE_EXPORT const char* OpenEx(const char* path, const TrackInfo* trackInfo, uint32_t reserved,
                                 uint32_t sampleRate, uint32_t channelCount, uint32_t flags);
// Opens a run writing path + ".mp3"; returns that name, or null.
ORVANE_EXPORT const char* Open(const char* path, const TrackInfo* trackInfo, uint32_t reserved);
// Encodes byteCount bytes of interleaved 16-bit PCM. 1, or 0 on failure.
ORVANE_EXPORT int32_t Write(const void* samples, uint32_t byteCount);
// Ends the run: flushes, closes, writes the encoder's header and the tag. 0.
ORVANE_EXPORT int32_t Close(void);
// Shows the quality dialog; the modal dialog call's result.
ORVANE_EXPORT int32_t Configure(HINSTANCE instance, HWND parent);

}  // extern "C"
