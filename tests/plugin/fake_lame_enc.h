// A stand-in for the encoder library, for tests of the plug-in's run. It
// records every call with its arguments, one line each, in fake_lame.log
// beside itself, and takes its behaviour from fake_lame.cfg there ("key value"
// lines):
//   init_result N      what beInitStream returns (0)
//   stream N           the stream handle it hands out (333)
//   encode_fail_at K   the K-th beEncodeChunk call returns 1 (never)
//   output MODE        what beEncodeChunk puts out: echo (the sample bytes),
//                      worst (LAME's worst case for the call at the output
//                      rate, bytes of the call's number; never more than
//                      65,536, and "overflow=1" in the log when it would be)
//                      or none
//   out_rate N         the rate it encodes at (as LAME picks it: the MPEG rate
//                      at or above the input's, 48,000 at most)
//   min_output N       the minimum output area beInitStream reports (as the
//                      LAME DLL: 1.25 * frame + 7,200, counted at the input rate)
//   overrun N          beEncodeChunk writes N bytes of 0x5A past the 65,536
//                      bytes of the caller's buffer
//   claim N            beEncodeChunk reports N bytes whatever it wrote
//   flush_bytes N      bytes beDeinitStream puts out, each 0xF1 (8)
//   version A B        engine major and minor for beVersion (3 9)
//   encode_delay_ms N  beEncodeChunk logs "beEncodeChunk entered" as it
//                      starts, then waits N ms before it does its work
//   fault_at K         the K-th call since load of an entry point with a
//                      result (all but beVersion) is faulty, as fault says:
//   fault MODE         fail (an error result, no output, the output length
//                      untouched: the default), oversize (beInitStream asks
//                      for an area of 4 GiB, an output length of 4 GiB - 1),
//                      overrun (one byte past the caller's buffer, which then
//                      counts as full) or short (a header write of two of
//                      its four letters, with an error result); a mode that
//                      means nothing for the call leaves it sound
// Variants of the library leave entry points out (FAKE_LAME_WITHOUT_<name>).
#pragma once

#include <string>

namespace fake_lame {

// The folder of the library file, with a trailing separator.
std::string OwnFolder();
// Called when the library is loaded and unloaded.
void OnLoad();
void OnUnload();

}  // namespace fake_lame
