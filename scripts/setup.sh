#!/usr/bin/env bash
# Installs what this project needs on a Debian 12 machine, by group:
#
#   setup.sh encode        the main job: build and encode on Linux, show the result
#   setup.sh test          + the Linux test legs (GoogleTest, sanitizers, peers)
#   setup.sh win64         + the 64-bit Windows leg (mingw-w64 x86_64, wine64, Xvfb)
#   setup.sh win32         + the 32-bit Windows leg (mingw-w64 i686, wine32, i386)
#   setup.sh bench         + scripts/bench.sh (Google Benchmark, lame, matplotlib, valgrind)
#
# Several groups may be named at once; none means every group but win32 when
# this kernel cannot run 32-bit programs. Idempotent: when everything is there
# it only asks dpkg. apt-get's output goes to build/setup.log; the console
# shows one line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

group_encode=(build-essential cmake pkg-config libmp3lame-dev libsndfile1-dev libebur128-dev
  libmpg123-dev libtag1-dev python3-mutagen)
group_test=(googletest libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  lame mpg123 flac ffmpeg eyed3 python3-mutagen util-linux dpkg-dev ccache)
group_win64=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 xvfb x11-apps imagemagick dpkg-dev)
group_bench=(libbenchmark-dev lame python3-mutagen python3-matplotlib time valgrind ccache)
group_win32=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb x11-apps imagemagick dpkg-dev)

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  groups=(encode test win64)
  if can_run_32bit; then groups+=(win32); fi
fi

wanted=()
for group in "${groups[@]}"; do
  case $group in
    encode) wanted+=("${group_encode[@]}") ;;
    test) wanted+=("${group_encode[@]}" "${group_test[@]}") ;;
    win64) wanted+=("${group_win64[@]}") ;;
    win32) wanted+=("${group_win32[@]}") ;;
    bench) wanted+=("${group_encode[@]}" "${group_bench[@]}") ;;
    *) echo "setup: unknown group '$group' (encode, test, win64, win32, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}; run as root to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  step setup.log "adding the i386 architecture" dpkg --add-architecture i386
fi
step setup.log "updating the package lists" apt-get update -q
step setup.log "installing ${#missing[@]} packages" apt-get install -y -q --no-install-recommends "${missing[@]}"
