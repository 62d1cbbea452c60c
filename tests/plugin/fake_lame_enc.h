// A stand-in for the encoder library, for tests of the plug-in's run. It
// records every call with its arguments, one line each, in fake_lame.log
// beside itself, and takes its behaviour from fake_lame.cfg there ("key value"
// lines):
//   init_result N      what beInitStream returns (0)
//   stream N           the stream handle it hands out (333)
//   encode_fail_at K   the K-th beEncodeChunk call returns 1 (never)
//   output MODE        what beEncodeChunk puts out: echo (the sample bytes),
//                      worst (the encoder's worst case for the call, bytes of
//                      the call's number) or none
//   flush_bytes N      bytes beDeinitStream puts out, each 0xF1 (8)
//   version A B        engine major and minor for beVersion (3 9)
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
