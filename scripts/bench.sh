#!/usr/bin/env bash
# Performance, side by side with the peers, in one command:
#
#   scripts/bench.sh [--quick] [--win64] [--only=GROUP,...]
#
# Installs what it needs (setup.sh bench), builds build/bench in Release,
# makes its inputs, runs every comparison (encoding against lame and against a
# bare libmp3lame loop, tagging against mutagen and against file size,
# batches against cores, a folder tree against find | xargs lame, a second
# run with --skip-existing, the cost of writing through a temporary, both tag
# kinds against APE alone, --verify against a run without it, orvane-tags set
# against mid3v2 and mutagen.apev2 and an ID3v2 tag grown past its padding on
# a 1 GiB file against mid3v2; with --win64 the Windows build under wine64 against a loop over
# lame_enc.dll alone), prints one table and writes it with the
# machine's details to bench/results.md, and the tagging chart to
# bench/tagging.png. --quick runs each comparison fewer times: a check that
# everything works, not figures to quote. --only=verify,grow runs those groups
# alone and puts their rows in a section of their own at the end of the
# results file, below the last full run (the groups:
# encoding, instructions, tagging, batches, tree, kinds, verify, set, grow,
# wine). Run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

quick=()
win64=0
only=()
for arg in "$@"; do
  case $arg in
    --quick) quick=(--quick) ;;
    --win64) win64=1 ;;
    --only=*) only=(--only "${arg#--only=}") ;;
    -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown option '$arg' (--quick, --win64, --only=GROUP,...)" >&2; exit 2 ;;
  esac
done

groups=(bench)
[ "$win64" -eq 1 ] && groups+=(win64)
scripts/setup.sh "${groups[@]}"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
jobs=$(nproc)
step bench-configure.log "configuring build/bench (Release)" \
  cmake --preset linux-bench -B build/bench "${launcher[@]}"
step bench-build.log "building the programs and the benchmarks" \
  cmake --build build/bench -j "$jobs" --target orvane-encode orvane-tags orvane_mp3 lame_enc \
  orvane_bench orvane_plugin_loop orvane_lame_floor orvane_tagging_loop orvane_step_timer

win64_args=()
if [ "$win64" -eq 1 ]; then
  step lame64.log "building the 64-bit LAME DLL (cached)" scripts/build-lame-dll.sh x86_64
  step win-libs-x86_64.log "building the 64-bit Windows libraries (cached)" scripts/build-win-libs.sh x86_64
  step bench-win64-configure.log "configuring build/bench-win64" \
    cmake --preset win64 -B build/bench-win64 -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF \
    -DORVANE_BUILD_BENCH=ON "${launcher[@]}"
  step bench-win64-build.log "building the Windows programs" \
    cmake --build build/bench-win64 -j "$jobs" --target orvane-encode orvane_mp3 orvane_dll_floor
  win64_args=(--win64 build/bench-win64)
fi

exec /usr/bin/python3 bench/run_bench.py --build build/bench "${quick[@]}" "${win64_args[@]}" "${only[@]}"
