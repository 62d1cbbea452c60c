// Turning the caller's BE_CONFIG record into libmp3lame settings.
#pragma once

#include <lame/lame.h>

#include <cstdint>

#include "lame_enc/encoder_api.h"

namespace orvane::lame_enc {

// The number of interleaved channels the caller will hand over: 1 in mono
// mode, 2 otherwise.
int InputChannels(const BE_CONFIG& config);

// Applies config to a fresh engine context, before lame_init_params. Read are
// the kind, record size, input and output rate, mode, bitrate, preset, the
// write-VBR-header flag, enable-VBR, VBR quality and the quality word; the
// other fields are ignored. Returns kResultOk, kResultInvalidFormat for a
// record that is not a LAME configuration, or kResultInvalidParameters for
// values outside what the encoder accepts.
uint32_t ApplyConfig(lame_t lame, const BE_CONFIG& config);

}  // namespace orvane::lame_enc
