// The few libmp3lame calls that the bare engine loop makes, declared from the
// library's documented interface (its C functions take the engine's handle
// and plain ints; the VBR modes and presets are small enum numbers).
#pragma once

#include <cstddef>

extern "C" {

struct lame_global_struct;
using lame_t = lame_global_struct*;

lame_t lame_init(void);
int lame_set_num_channels(lame_t, int);
int lame_set_in_samplerate(lame_t, int);
void lame_set_write_id3tag_automatic(lame_t, int);
int lame_set_findReplayGain(lame_t, int);
int lame_set_bWriteVbrTag(lame_t, int);
int lame_set_VBR(lame_t, int);
int lame_set_VBR_quality(lame_t, float);
int lame_set_VBR_q(lame_t, int);
int lame_set_brate(lame_t, int);
int lame_set_preset(lame_t, int);
int lame_set_quality(lame_t, int);
int lame_init_params(lame_t);
int lame_encode_buffer_interleaved(lame_t, short* pcm, int frames, unsigned char* out, int room);
int lame_encode_flush(lame_t, unsigned char* out, int room);
size_t lame_get_lametag_frame(lame_t, unsigned char* out, size_t room);
int lame_close(lame_t);

}  // extern "C"

namespace orvane::bench::lame_numbers {

inline constexpr int kVbrOff = 0;
inline constexpr int kVbrDefault = 4;  // the new VBR code, as -V uses
inline constexpr int kPresetInsane = 1003;

}  // namespace orvane::bench::lame_numbers
