#!/usr/bin/env bash
# Builds the LAME encoder library for Windows, .cache/lame/<arch>/lame_enc.dll,
# from Debian's lame source package with the mingw-w64 cross compiler. The
# plug-in's Windows legs load this DLL under wine.
#
# usage: build-lame-dll.sh [i686|x86_64]   (default i686: 32-bit Windows)
#
# Idempotent: returns at once when the DLL exists and is newer than this
# script. Runs unattended (CI, no stdin); enabling source packages needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script=$root/scripts/build-lame-dll.sh
arch=${1:-i686}
case $arch in
  i686 | x86_64) ;;
  *) echo "usage: $0 [i686|x86_64]" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
work=$root/.cache/lame
out=$work/$arch/lame_enc.dll
# Beside the DLL, for whoever receives it (the Windows zips ship them): the
# exact source package it was built from, and LAME's licence texts.
records=(LAME-SOURCE.txt LAME-COPYING.txt LAME-LICENSE.txt)

have_all() {
  local dir=$1 name
  [ -f "$dir/lame_enc.dll" ] || return 1
  for name in "${records[@]}"; do [ -f "$dir/$name" ] || return 1; done
}

if have_all "$(dirname "$out")" && [ "$out" -nt "$script" ]; then
  exit 0
fi

source scripts/lib.sh
log() { echo "build-lame-dll: $*" >&2; }
die() { log "$*"; exit 1; }

# A DLL that this same script built before, in this clone or another one, is
# kept in the user's cache, so that a fresh clone copies it instead of
# fetching and building the package again. The key is the script's content.
shared_dir=${XDG_CACHE_HOME:-$HOME/.cache}/orvane/lame-dll-$(sha256sum "$script" | cut -c1-16)
shared=$shared_dir/$arch/lame_enc.dll
if have_all "$(dirname "$shared")"; then
  mkdir -p "$(dirname "$out")"
  for name in "${records[@]}"; do cp -f "$(dirname "$shared")/$name" "$(dirname "$out")/$name"; done
  cp -f "$shared" "$out"
  log "copied ${out#"$root"/} from ${shared}"
  exit 0
fi

cc=$host-gcc-posix
objdump=$host-objdump
command -v "$cc" >/dev/null || die "$cc not found; run scripts/setup.sh first"
command -v dpkg-source >/dev/null || die "dpkg-source not found (package dpkg-dev); run scripts/setup.sh first"

export DEBIAN_FRONTEND=noninteractive

srcdir=$(find "$work/src" -maxdepth 1 -type d -name 'lame-*' 2>/dev/null | sort | tail -n 1 || true)
if [ -z "$srcdir" ] || [ ! -f "$srcdir/configure" ]; then
  # apt-get source needs a deb-src entry: one derived from the machine's own
  # Debian entry (scripts/lib.sh).
  apt_sources_ready lame || die "cannot fetch source packages"
  rm -rf "$work/src"
  mkdir -p "$work/src"
  log "fetching the lame source package"
  (cd "$work/src" && apt-get source -q lame >&2)
  srcdir=$(find "$work/src" -maxdepth 1 -type d -name 'lame-*' | sort | tail -n 1)
  [ -n "$srcdir" ] && [ -f "$srcdir/configure" ] || die "apt-get source lame gave no source tree"
fi
log "source tree: ${srcdir#"$root"/}"

# The static encoder library, built out of tree (one tree per target) so that
# the source stays as the package unpacked it.
build=$work/build-$arch
lib=$build/libmp3lame/.libs/libmp3lame.a
if [ ! -f "$lib" ]; then
  rm -rf "$build"
  mkdir -p "$build"
  log "configuring and building libmp3lame.a for $host"
  (
    cd "$build"
    # Optimised as a shipped library would be; -w: the package's own
    # warnings are not ours to act on.
    CC=$cc CFLAGS=-O2 CPPFLAGS=-w "$srcdir/configure" --host="$host" --disable-shared --enable-static \
      --disable-frontend --disable-decoder --disable-dependency-tracking -q >&2
    make -j "$(nproc)" -s >&2
  )
  [ -f "$lib" ] || die "make did not produce $lib"
fi

# The DLL from the package's Dll/ folder and its export list. One of its
# sources includes <Windef.h>; mingw ships windef.h, and the build machine's
# file system is case-sensitive, so a folder with a link of that name helps.
dlldir=$srcdir/Dll
def=$(find "$dlldir" -maxdepth 1 -name '*.def' | head -n 1)
[ -n "$def" ] || die "no .def file in $dlldir"
mapfile -t csrcs < <(find "$dlldir" -maxdepth 1 -name '*.c' | sort)
[ ${#csrcs[@]} -gt 0 ] || die "no C sources in $dlldir"
compat=$work/include-compat-$arch
mingw_windef=$(echo '#include <windef.h>' | "$cc" -E -M -x c - 2>/dev/null | tr ' \\' '\n\n' | grep -m1 '/windef\.h$' || true)
[ -n "$mingw_windef" ] || die "mingw's windef.h not found"
mkdir -p "$compat"
ln -sfn "$mingw_windef" "$compat/Windef.h"

log "linking lame_enc.dll for $host"
mkdir -p "$(dirname "$out")"
tmp_out=$out.tmp
# -w: the package's own warnings are not ours to act on.
"$cc" -O2 -w -shared -o "$tmp_out" \
  -I"$compat" -I"$build" -I"$srcdir/include" -I"$srcdir/libmp3lame" -I"$dlldir" \
  "${csrcs[@]}" "$def" "$lib" \
  -static-libgcc -Wl,--enable-stdcall-fixup -Wl,--kill-at

# Check what the plug-in relies on before putting the DLL in place: the
# target's image format, the entry points exported under their plain names,
# and only system DLLs imported.
case $arch in
  i686) format=pei-i386 ;;
  x86_64) format=pei-x86-64 ;;
esac
grep -q "file format $format\$" <<<"$("$objdump" -f "$tmp_out")" || die "lame_enc.dll is not a $format image"
dump=$("$objdump" -p "$tmp_out")
for sym in beInitStream beEncodeChunk beDeinitStream beCloseStream beVersion beWriteVBRHeader beWriteInfoTag; do
  grep -qE "[[:space:]]$sym\$" <<<"$dump" || die "lame_enc.dll does not export $sym"
done
imports=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
for dll in $imports; do
  case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) die "lame_enc.dll imports $dll, which is not a system DLL" ;;
  esac
done
# The source package's own record of its version and files, and the licence
# texts as the package ships them.
dsc=$(find "$work/src" -maxdepth 1 -name 'lame_*.dsc' | sort | tail -n 1)
[ -n "$dsc" ] || die "no .dsc file in $work/src"
version=$(sed -n 's/^Version: *//p' "$dsc")
[ -n "$version" ] || die "$dsc names no version"
for name in COPYING LICENSE; do
  [ -f "$srcdir/$name" ] || die "the source tree has no $name"
  cp -f "$srcdir/$name" "$(dirname "$out")/LAME-$name.txt"
done
{
  echo "lame_enc.dll is the LAME MP3 encoder library, built for $arch Windows"
  echo "from the Debian source package lame, version $version:"
  echo
  sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /s/^ */  sha256 /p}' "$dsc"
  echo
  echo "The same sources come from Debian's archive, which keeps every version:"
  echo "  apt-get source lame=$version"
  echo
  echo "Built with $($cc --version | head -n 1):"
  echo "  configure --host=$host --disable-shared --enable-static --disable-frontend --disable-decoder"
  echo "  then the package's Dll/ folder linked with libmp3lame.a into lame_enc.dll"
  echo "  (scripts/build-lame-dll.sh in the Orvane MP3 plug-in's sources)."
  echo
  echo "LAME is free software under the GNU Library General Public License:"
  echo "LAME-COPYING.txt is that licence, LAME-LICENSE.txt the LAME project's note on it."
} >"$(dirname "$out")/LAME-SOURCE.txt"

mv -f "$tmp_out" "$out"
log "built ${out#"$root"/} from lame $version (imports: $(echo $imports))"
mkdir -p "$(dirname "$shared")"
for name in "${records[@]}"; do cp -f "$(dirname "$out")/$name" "$(dirname "$shared")/$name"; done
cp -f "$out" "$shared.tmp" && mv -f "$shared.tmp" "$shared"
