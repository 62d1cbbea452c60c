// The encoder library's records and entry points, as the plug-in calls them.
// Records are packed and little-endian; entry points are plain C (cdecl).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define ORVANE_CDECL __cdecl
#else
#define ORVANE_CDECL
#endif

namespace orvane::lame_enc {

inline constexpr uint32_t kConfigKindLame = 256;
inline constexpr uint32_t kConfigLayoutVersion = 1;
inline constexpr uint32_t kModeStereo = 0;
inline constexpr uint32_t kModeMono = 3;
// Low byte: the encoder's quality 2; high byte: its complement.
inline constexpr uint16_t kQualityWord = 0xFD02;

#pragma pack(push, 1)
struct BE_CONFIG {
  uint32_t configKind;         //   0: kConfigKindLame
  uint32_t layoutVersion;      //   4: kConfigLayoutVersion
  uint32_t recordSize;         //   8: sizeof(BE_CONFIG)
  uint32_t sampleRate;         //  12: input rate, Hz
  uint32_t outputSampleRate;   //  16: 0, the encoder chooses
  uint32_t mode;               //  20: kModeStereo / kModeMono
  uint32_t bitrate;            //  24: kbps
  uint32_t maxBitrate;         //  28
  uint32_t preset;             //  32
  uint8_t reserved36[28];      //  36
  uint32_t writeVbrHeader;     //  64
  uint32_t enableVbr;          //  68
  uint32_t vbrQuality;         //  72
  uint8_t reserved76[16];      //  76
  uint16_t qualityWord;        //  92
  uint8_t reserved94[237];     //  94
};
struct BE_VERSION {
  uint8_t dllMajor;            //   0
  uint8_t dllMinor;            //   1
  uint8_t engineMajor;         //   2
  uint8_t engineMinor;         //   3
  uint8_t rest[261];           //   4
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331);
static_assert(offsetof(BE_CONFIG, sampleRate) == 12);
static_assert(offsetof(BE_CONFIG, mode) == 20);
static_assert(offsetof(BE_CONFIG, bitrate) == 24);
static_assert(offsetof(BE_CONFIG, preset) == 32);
static_assert(offsetof(BE_CONFIG, writeVbrHeader) == 64);
static_assert(offsetof(BE_CONFIG, enableVbr) == 68);
static_assert(offsetof(BE_CONFIG, vbrQuality) == 72);
static_assert(offsetof(BE_CONFIG, qualityWord) == 92);
static_assert(sizeof(BE_VERSION) == 265);
static_assert(offsetof(BE_VERSION, engineMajor) == 2);

// The library's stream handle: pointer-sized, as the LAME DLL keeps it (4
// bytes in the 32-bit DLL, all 8 written by the 64-bit one).
using StreamHandle = uintptr_t;
static_assert(sizeof(StreamHandle) == sizeof(void*));

// Entry points, looked up by these names.
using BeVersionFn = void(ORVANE_CDECL*)(BE_VERSION* version);
using BeInitStreamFn = uint32_t(ORVANE_CDECL*)(BE_CONFIG* config, uint32_t* samplesPerChunk,
                                               uint32_t* minOutputBytes, StreamHandle* stream);
using BeEncodeChunkFn = uint32_t(ORVANE_CDECL*)(StreamHandle stream, uint32_t sampleCount,
                                                const int16_t* samples, uint8_t* output,
                                                uint32_t* outputLength);
using BeDeinitStreamFn = uint32_t(ORVANE_CDECL*)(StreamHandle stream, uint8_t* output,
                                                 uint32_t* outputLength);
using BeCloseStreamFn = uint32_t(ORVANE_CDECL*)(StreamHandle stream);
using BeWriteVbrHeaderFn = uint32_t(ORVANE_CDECL*)(const char* fileName);
using BeWriteInfoTagFn = uint32_t(ORVANE_CDECL*)(StreamHandle stream, const char* fileName);

}  // namespace orvane::lame_enc
