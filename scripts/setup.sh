#!/usr/bin/env bash
# Installs what this project needs on a Debian 12 machine, by group:
#
#   setup.sh encode        the main job: build and encode on Linux, show the result
#                            (scdoc for the man pages that cmake --install installs)
#   setup.sh test          + the Linux test legs (GoogleTest, sanitizers, peers)
#   setup.sh win64         + the 64-bit Windows leg (mingw-w64 x86_64, wine64, Xvfb,
#                            what scripts/build-win-libs.sh needs)
#   setup.sh win32         + the 32-bit Windows leg (mingw-w64 i686, wine32, i386,
#                            what scripts/build-win-libs.sh needs)
#   setup.sh emulation     + QEMU's user-mode emulation for that leg, on kernels
#                            that cannot run 32-bit programs (qemu-user-static 10,
#                            from the release's backports where it is older)
#   setup.sh bench         + scripts/bench.sh (Google Benchmark, lame, matplotlib, valgrind)
#   setup.sh package       + scripts/package.sh (lintian, zip, xz, both mingw-w64
#                            compilers) and the package tests (bash-completion, zsh, man)
#   setup.sh release       + scripts/release-check.sh (the package group, and
#                            diffoscope, which shows how two packages differ)
#
# Several groups may be named at once; none means every group but bench and release, with
# emulation only when this kernel cannot run 32-bit programs. Idempotent: when
# everything is there it only asks dpkg. apt-get's output goes to
# build/setup.log; the console shows one line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# scdoc: the man pages, which the main job builds and cmake --install installs.
group_encode=(build-essential cmake pkg-config libmp3lame-dev libsndfile1-dev libebur128-dev
  libmpg123-dev libtag1-dev libstb-dev python3-mutagen scdoc)
group_test=(googletest libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  lame mpg123 flac ffmpeg eyed3 python3-mutagen util-linux dpkg-dev ccache)
# win_libs: scripts/build-win-libs.sh, the libraries the Windows programs link,
# built from Debian's source packages.
win_libs=(dpkg-dev cmake make pkg-config ccache libutfcpp-dev libstb-dev)
group_win64=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 xvfb x11-apps imagemagick "${win_libs[@]}")
group_bench=(libbenchmark-dev lame python3-mutagen python3-matplotlib time valgrind ccache)
group_package=(lintian dpkg-dev zip unzip gzip xz-utils binutils man-db bash-completion zsh mpg123
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 "${win_libs[@]}")
group_release=(diffoscope)
group_win32=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb x11-apps imagemagick "${win_libs[@]}")
# Emulation is one package at a version: bookworm's own qemu-user-static (7.2)
# cannot run our 32-bit test programs under wine (once the encoder is loaded
# their threads die: "wine client error: partial write", "stack smashing
# detected"); 10, from the release's backports, runs them.
qemu_package=qemu-user-static
qemu_wanted=1:10

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  groups=(encode test win64 win32 package)
  if ! can_run_32bit; then groups+=(emulation); fi
fi

wanted=()
want_qemu=
for group in "${groups[@]}"; do
  case $group in
    encode) wanted+=("${group_encode[@]}") ;;
    test) wanted+=("${group_encode[@]}" "${group_test[@]}") ;;
    win64) wanted+=("${group_win64[@]}") ;;
    win32) wanted+=("${group_win32[@]}") ;;
    emulation) want_qemu=1 ;;
    bench) wanted+=("${group_encode[@]}" "${group_bench[@]}") ;;
    package) wanted+=("${group_encode[@]}" "${group_package[@]}") ;;
    release) wanted+=("${group_encode[@]}" "${group_package[@]}" "${group_release[@]}") ;;
    *) echo "setup: unknown group '$group' (encode, test, win64, win32, emulation, bench, package, release)" >&2
      exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
# qemu_ok: the emulation's package is installed at the version it needs.
qemu_ok() {
  dpkg-query -W -f='${Status} ${Version}\n' "$qemu_package" 2>/dev/null | {
    read -r _ _ state version && [ "$state" = installed ] &&
      dpkg --compare-versions "$version" ge "$qemu_wanted"
  }
}
need_qemu=
if [ -n "$want_qemu" ] && ! qemu_ok; then need_qemu=1; fi
[ ${#missing[@]} -eq 0 ] && [ -z "$need_qemu" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}${need_qemu:+ $qemu_package (>= $qemu_wanted)}; run as root to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    step setup.log "adding the i386 architecture" dpkg --add-architecture i386
  fi
  step setup.log "updating the package lists" apt-get update -q
  step setup.log "installing ${#missing[@]} packages" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# add_backports CODENAME: an entry for CODENAME-backports beside the machine's
# own Debian entry, from the same mirror (no host name is written down here).
add_backports() {
  local codename=$1 entry tmp
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    entry=/etc/apt/sources.list.d/orvane-backports.sources
    # The first stanza whose suites include the release itself.
    awk -v c="$codename" 'BEGIN { RS = ""; FS = "\n" }
      !done && $0 ~ ("(^|\n)Suites:([^\n]*[ \t])?" c "([ \t]|\n|$)") {
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          if (line ~ /^Types:/) line = "Types: deb"
          if (line ~ /^Suites:/) line = "Suites: " c "-backports"
          print line
        }
        done = 1
      }' /etc/apt/sources.list.d/debian.sources >"$tmp"
  elif [ -f /etc/apt/sources.list ]; then
    entry=/etc/apt/sources.list.d/orvane-backports.list
    grep -E "^deb[[:space:]]+[^[:space:]]+[[:space:]]+$codename[[:space:]]" /etc/apt/sources.list | head -n 1 |
      sed -E "s/^(deb[[:space:]]+[^[:space:]]+[[:space:]]+)$codename/\1$codename-backports/" >"$tmp"
  fi
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "setup: found no Debian entry for $codename in /etc/apt to derive a backports entry from" >&2
    return 1
  fi
  install -m 0644 "$tmp" "$entry"
  rm -f "$tmp"
}

if [ -n "$need_qemu" ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  candidate=$(apt-cache policy "$qemu_package" 2>/dev/null | sed -n 's/^ *Candidate: //p')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$qemu_wanted"; then
    step setup.log "installing $qemu_package" apt-get install -y -q --no-install-recommends "$qemu_package"
  else
    if ! apt-cache policy | grep -q " $codename-backports/"; then
      step setup.log "adding $codename-backports (for $qemu_package $qemu_wanted)" add_backports "$codename"
      step setup.log "updating the package lists" apt-get update -q
    fi
    step setup.log "installing $qemu_package from $codename-backports" \
      apt-get install -y -q --no-install-recommends -t "$codename-backports" "$qemu_package"
  fi
  if ! qemu_ok; then
    echo "setup: $qemu_package $qemu_wanted or later is not installed" >&2
    exit 1
  fi
fi
