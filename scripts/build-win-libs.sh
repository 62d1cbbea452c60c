#!/usr/bin/env bash
# Builds the libraries that the Windows programs link statically, from
# Debian's source packages with the mingw-w64 cross compilers (the -posix
# ones, as the project's own Windows builds use), into the prefix
# .cache/winlibs/<arch>/: include/, lib/*.a and lib/pkgconfig/*.pc.
#
#   libogg, libvorbis (vorbis, vorbisenc, vorbisfile), flac (libFLAC, with
#   Ogg), opus, libsndfile (FLAC, Ogg, Vorbis and Opus; no MPEG), libebur128,
#   mpg123 (libmpg123 only), taglib (no zlib: mingw has no zlib package)
#
# Consumers read lib/pkgconfig with pkg-config --static. The .pc files name
# their prefix relative to themselves, so the prefix may be moved or copied.
# flac.pc and taglib.pc carry FLAC__NO_DLL and TAGLIB_STATIC: without them the
# headers declare their functions as imported from a DLL.
#
# Beside the libraries: SOURCES.txt (each package's exact source version and
# the SHA-256 sums of its source files, and how it was built) and licences/,
# the licence texts of what the programs then contain.
#
# usage: build-win-libs.sh [i686|x86_64]   (default i686: 32-bit Windows)
#
# Idempotent: returns at once when the prefix is complete and newer than this
# script. Runs unattended (CI, no stdin); enabling source packages needs root.
# The console shows one line per package; the full output is in
# .cache/winlibs/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script=$root/scripts/build-win-libs.sh
arch=${1:-i686}
case $arch in
  i686 | x86_64) ;;
  *) echo "usage: $0 [i686|x86_64]" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
work=$root/.cache/winlibs
prefix=$work/$arch

# What a complete prefix holds.
packages=(libogg libvorbis flac opus libsndfile libebur128 mpg123 taglib)
libraries=(libogg.a libvorbis.a libvorbisenc.a libvorbisfile.a libFLAC.a libopus.a libsndfile.a
  libebur128.a libmpg123.a libtag.a)
pkgconfigs=(ogg vorbis vorbisenc vorbisfile flac opus sndfile libebur128 libmpg123 taglib)

# complete DIR: true when DIR holds a whole prefix. SOURCES.txt is written
# last, so a prefix without it is not one.
complete() {
  local dir=$1 name
  for name in "${libraries[@]}"; do [ -f "$dir/lib/$name" ] || return 1; done
  for name in "${pkgconfigs[@]}"; do [ -f "$dir/lib/pkgconfig/$name.pc" ] || return 1; done
  [ -d "$dir/licences" ] && [ -f "$dir/SOURCES.txt" ]
}

if complete "$prefix" && [ "$prefix/SOURCES.txt" -nt "$script" ]; then
  exit 0
fi

source scripts/lib.sh
log() { echo "build-win-libs: $*" >&2; }
die() { log "$*"; exit 1; }

mkdir -p "$work"
# One run at a time: the sources are shared between the two widths.
exec 9>"$work/.lock"
if ! flock -n 9; then
  log "waiting for another build-win-libs run to finish"
  flock 9
  if complete "$prefix" && [ "$prefix/SOURCES.txt" -nt "$script" ]; then exit 0; fi
fi

# put_in_place DIR: makes the complete prefix DIR (on the same file system) the
# prefix; a rename, so that no half-written prefix is ever in its place.
put_in_place() {
  local dir=$1 old=
  touch "$dir/SOURCES.txt"
  if [ -e "$prefix" ]; then
    old=$work/.old-$arch-$$
    mv "$prefix" "$old"
  fi
  mv "$dir" "$prefix"
  [ -z "$old" ] || rm -rf "$old"
}

# A prefix that this same script built before, in this clone or another one,
# is kept in the user's cache, so that a fresh clone copies it instead of
# building again. The key is the script's content.
shared_dir=${XDG_CACHE_HOME:-$HOME/.cache}/orvane/winlibs-$(sha256sum "$script" | cut -c1-16)
shared=$shared_dir/$arch
if complete "$shared"; then
  copy=$(mktemp -d "$work/.copy-$arch.XXXXXX")
  chmod 755 "$copy"
  cp -R "$shared/." "$copy/"
  put_in_place "$copy"
  log "copied ${prefix#"$root"/} from $shared"
  exit 0
fi

cc=$host-gcc-posix
cxx=$host-g++-posix
for tool in "$cc" "$cxx" "$host-windres" cmake make pkg-config dpkg-source; do
  command -v "$tool" >/dev/null || die "$tool not found; run scripts/setup.sh win64 win32 first"
done
# TagLib as Debian builds it takes UTF8-CPP from Debian's package, a set of
# headers that serves any target.
utf8cpp=/usr/include/utf8cpp
[ -f "$utf8cpp/utf8/checked.h" ] || die "$utf8cpp is missing (package libutfcpp-dev); run scripts/setup.sh first"

export DEBIAN_FRONTEND=noninteractive
jobs=$(nproc)
src=$work/src
builds=$work/build-$arch
logs=$work/logs
# Installed into here, then moved into place once complete and checked.
stage=$work/stage-$arch
rm -rf "$builds" "$stage"
mkdir -p "$src" "$builds" "$logs" "$stage/lib/pkgconfig" "$builds/sources"

# The compiler's results are kept between runs and clones (paths relative to
# the top folder, the build folder left out of the hash), so that a rebuild
# costs little more than the configure steps.
launcher=()
cc_cmd=$cc
cxx_cmd=$cxx
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cc_cmd="ccache $cc"
  cxx_cmd="ccache $cxx"
fi

# Each package finds the ones before it in the stage only, never the build
# machine's own libraries.
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR
# Its own toolchain file rather than the project's, so that what is built
# here depends on this script alone (the key of the shared cache).
toolchain=$builds/toolchain.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $stage /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# fetch_source PACKAGE: unpacks the source package once into src/PACKAGE/,
# and records the name of its tree in src/PACKAGE/.tree (written last).
fetch_source() {
  local package=$1 dir=$src/$1
  if [ -f "$dir/.tree" ] && [ -d "$dir/$(cat "$dir/.tree")" ]; then
    echo "source tree: $dir/$(cat "$dir/.tree")"
    return 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  cd "$dir"
  echo "fetching the $package source package"
  if ! apt-get source -q "$package"; then
    # A mirror may lack a file that the .dsc lists. Without the upstream
    # signature (.asc) the sources are still whole; without Debian's changes
    # the upstream tarball is, and the record says so. Every file there is
    # is checked against the .dsc's sums (apt checked the .dsc itself).
    local dsc sum name missing=() orig=
    dsc=$(find . -maxdepth 1 -name "${package}_*.dsc" | sort -V | tail -n 1)
    [ -n "$dsc" ] || { echo "apt-get source $package fetched no .dsc"; return 1; }
    while read -r sum _ name; do
      if [ -f "$name" ]; then
        echo "$sum  $name" | sha256sum --check --quiet - || { echo "$name does not match $dsc"; return 1; }
        case $name in
          *.asc) ;;
          *.orig.tar.*) orig=$name ;;
        esac
      else
        missing+=("$name")
      fi
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
    [ ${#missing[@]} -gt 0 ] || { echo "apt-get source $package failed with every file there"; return 1; }
    find . -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
    local debian_missing=
    for name in "${missing[@]}"; do
      case $name in
        *.asc) ;;
        *.debian.tar.*) debian_missing=$name ;;
        *) echo "the mirror lacks $name, without which there is no source"; return 1 ;;
      esac
    done
    if [ -z "$debian_missing" ]; then
      dpkg-source --no-check -x "$dsc"
      echo "Unpacked with dpkg-source --no-check: the mirror lacks ${missing[*]} (the upstream" \
        "signature); every other file matched the .dsc's SHA-256 sums." >.note
    else
      [ -n "$orig" ] || { echo "no upstream tarball for $package"; return 1; }
      tar -xf "$orig"
      echo "The mirror lacks ${missing[*]}: built from the upstream tarball alone, without" \
        "Debian's changes; the tarball matched the .dsc's SHA-256 sum." >.note
    fi
  fi
  local tree
  tree=$(find . -mindepth 1 -maxdepth 1 -type d | sort | head -n 1)
  [ -n "$tree" ] || { echo "apt-get source $package gave no source tree"; return 1; }
  echo "${tree#./}" >.tree
  echo "source tree: $dir/${tree#./}"
}

# record PACKAGE LIBRARIES HOW...: the package's part of SOURCES.txt.
record() {
  local package=$1 libs=$2 dsc version
  shift 2
  dsc=$(find "$src/$package" -maxdepth 1 -name "${package}_*.dsc" | sort -V | tail -n 1)
  version=$(sed -n 's/^Version: *//p' "$dsc")
  {
    echo "$package $version: $libs"
    sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /s/^ */  sha256 /p}' "$dsc"
    if [ -f "$src/$package/.note" ]; then fold -s -w 76 "$src/$package/.note" | sed 's/^/  /; s/ *$//'; fi
    # The build's own folders as the sources' readers know them.
    printf '  built with:'
    printf ' %q' "$@" | sed -e "s|$builds/|.cache/winlibs/build-$arch/|g" -e "s|$stage|<prefix>|g"
    echo
  } >"$builds/sources/$package.txt"
}

# tree_of PACKAGE: the package's unpacked source tree.
tree_of() { echo "$src/$1/$(cat "$src/$1/.tree")"; }

# Optimised as shipped libraries are; -w: the packages' own warnings are not
# ours to act on.
cflags="-O2 -w"

# cmake_package PACKAGE TARGET [ARGS...]: configures, builds TARGET (all when
# empty) and installs, out of tree. extra_flags: more compiler flags.
extra_flags=
cmake_package() {
  local package=$1 target=$2 tree
  shift 2
  tree=$(tree_of "$package")
  local args=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
    "-DCMAKE_C_FLAGS=-w${extra_flags:+ $extra_flags}" "-DCMAKE_CXX_FLAGS=-w${extra_flags:+ $extra_flags}"
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "$@")
  cmake -S "$tree" -B "$builds/$package" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib "${launcher[@]}" "${args[@]}"
  cmake --build "$builds/$package" -j "$jobs" ${target:+--target "$target"}
  cmake --install "$builds/$package"
  record_args=("CMake" "${args[@]}")
}

# configure_package PACKAGE [ARGS...]: runs the package's configure script out
# of tree.
configure_package() {
  local package=$1 tree
  shift
  tree=$(tree_of "$package")
  local args=(--disable-shared --enable-static "$@")
  mkdir -p "$builds/$package"
  (cd "$builds/$package" && "$tree/configure" --host="$host" --prefix="$stage" \
    --disable-dependency-tracking CC="$cc_cmd" CXX="$cxx_cmd" CFLAGS="$cflags" CXXFLAGS="$cflags" "${args[@]}")
  record_args=("configure" "${args[@]}" "CFLAGS=$cflags")
}

build_libogg() {
  cmake_package libogg ogg -DINSTALL_DOCS=OFF
  record libogg "libogg.a" "${record_args[@]}"
}

build_libvorbis() {
  cmake_package libvorbis ""
  record libvorbis "libvorbis.a libvorbisenc.a libvorbisfile.a" "${record_args[@]}"
}

build_flac() {
  # No stack protector or fortified sources: with mingw both need libssp,
  # which flac.pc does not name, at every program's link.
  cmake_package flac FLAC -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF \
    -DWITH_FORTIFY_SOURCE=OFF
  grep -q '^#define OGG_FOUND 1' "$builds/flac/config.h" || { echo "libFLAC was configured without Ogg"; return 1; }
  # Its install step puts in libFLAC++'s headers, which is not built.
  rm -rf "$stage/include/FLAC++"
  record flac "libFLAC.a" "${record_args[@]}"
}

build_opus() {
  # Custom modes as Debian builds it. No stack protector or fortified sources
  # (libssp, as for flac): configure adds _FORTIFY_SOURCE unless it is
  # defined already.
  configure_package opus --enable-custom-modes --disable-doc --disable-extra-programs \
    --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
  make -C "$builds/opus" -j "$jobs"
  make -C "$builds/opus" install
  record opus "libopus.a" "${record_args[@]}"
}

build_libsndfile() {
  # libFLAC's headers declare its functions as imported from a DLL unless
  # FLAC__NO_DLL says the library is static.
  extra_flags=-DFLAC__NO_DLL
  cmake_package libsndfile sndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DINSTALL_MANPAGES=OFF -DINSTALL_PKGCONFIG_MODULE=ON
  # Its configure step quietly drops the codecs it does not find.
  grep -q '^#define HAVE_EXTERNAL_XIPH_LIBS 1' "$builds/libsndfile/src/config.h" ||
    { echo "libsndfile was configured without FLAC, Ogg, Vorbis and Opus"; return 1; }
  record libsndfile "libsndfile.a" "${record_args[@]}"
}

build_libebur128() {
  cmake_package libebur128 ebur128
  record libebur128 "libebur128.a" "${record_args[@]}"
}

build_mpg123() {
  # Only the decoder library: its target, header files and .pc by hand, as
  # make install would build and install the programs and the output
  # libraries too. Unicode file names on Windows (mpg123_open taking UTF-8)
  # need no option: configure turns them on for mingw-w64 and fails without.
  configure_package mpg123 --disable-modules --with-audio=dummy
  grep -q '^#define WANT_WIN32_UNICODE 1' "$builds/mpg123/src/config.h" ||
    { echo "libmpg123 was configured without Unicode file names"; return 1; }
  make -C "$builds/mpg123" -j "$jobs" src/libmpg123/libmpg123.la
  local tree
  tree=$(tree_of mpg123)
  mkdir -p "$stage/include" "$stage/lib/pkgconfig"
  cp "$builds/mpg123/src/libmpg123/.libs/libmpg123.a" "$stage/lib/"
  cp "$builds/mpg123/src/libmpg123/mpg123.h" "$tree/src/libmpg123/fmt123.h" "$stage/include/"
  cp "$builds/mpg123/libmpg123.pc" "$stage/lib/pkgconfig/"
  record mpg123 "libmpg123.a" "${record_args[@]}" "then make src/libmpg123/libmpg123.la"
}

build_taglib() {
  # Debian's taglib includes UTF8-CPP as <utf8/...> from Debian's package; a
  # folder with that one link keeps the rest of the build machine's headers
  # out of the cross build.
  mkdir -p "$builds/taglib-include"
  ln -sfn "$utf8cpp/utf8" "$builds/taglib-include/utf8"
  extra_flags=-I$builds/taglib-include
  cmake_package taglib tag -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF -DWITH_ZLIB=OFF \
    -DWITH_ASF=ON -DWITH_MP4=ON
  record taglib "libtag.a" "${record_args[@]}"
  echo "  with <utf8/...> from libutfcpp-dev $(dpkg-query -W -f='${Version}' libutfcpp-dev)" \
    >>"$builds/sources/taglib.txt"
}

# step PACKAGE: fetches and builds one package, with its output in
# logs/PACKAGE-ARCH.log and one line on the console.
step_package() {
  local package=$1 log=$logs/$1-$arch.log start status=0
  start=$(date +%s)
  printf 'build-win-libs: %s for %s... ' "$package" "$arch" >&2
  # set -e holds inside the subshell only when it is not tested by if or ||.
  set +e
  (
    set -e
    fetch_source "$package"
    cd "$root"
    "build_$package"
  ) >"$log" 2>&1 </dev/null
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    echo "failed (log: ${log#"$root"/}); its last lines:" >&2
    tail -n 30 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
  echo "done ($(($(date +%s) - start)) s)" >&2
}

# The sources of every package not yet unpacked: apt-get source needs a
# deb-src entry (one derived from the machine's own Debian entry,
# scripts/lib.sh) and lists that know the packages.
fetch=()
for package in "${packages[@]}"; do
  [ -f "$src/$package/.tree" ] || fetch+=("$package")
done
if [ ${#fetch[@]} -gt 0 ]; then
  apt_sources_ready "${fetch[@]}" || die "cannot fetch source packages"
fi

started=$(date +%s)
for package in "${packages[@]}"; do
  step_package "$package"
done

# What the programs do not need: the packages' programs, documents and
# autoconf macros, libtool's archives (they name the stage), and CMake's
# package files (consumers read the .pc files; these would find the
# dependencies through the packages' own modules, which are not installed).
rm -rf "${stage:?}/bin" "$stage/share" "$stage/lib/cmake"
rm -f "$stage"/lib/*.la

# The .pc files name their prefix relative to their own folder, so that the
# prefix works wherever it is copied. The prefix has static libraries only:
# flac.pc and taglib.pc say so to the headers that would otherwise declare
# their functions as imported from a DLL.
for pc in "$stage"/lib/pkgconfig/*.pc; do
  # shellcheck disable=SC2016 # ${pcfiledir} is pkg-config's, not ours
  sed -i -e 's|^prefix=.*$|prefix=${pcfiledir}/../..|' -e "s|$stage|\${prefix}|g" "$pc"
done
sed -i -E 's/^(Cflags:.*)$/\1 -DFLAC__NO_DLL/' "$stage/lib/pkgconfig/flac.pc"
sed -i -E 's/^(Cflags:.*)$/\1 -DTAGLIB_STATIC/' "$stage/lib/pkgconfig/taglib.pc"

# Checks before the prefix goes into place: every library and .pc file; no
# file that still names the stage (it would break once moved); sndfile's
# dependencies listed for a static link; and a program of each language
# linked statically against all of it.
for name in "${libraries[@]}"; do
  [ -f "$stage/lib/$name" ] || die "lib/$name was not built"
done
for name in "${pkgconfigs[@]}"; do
  [ -f "$stage/lib/pkgconfig/$name.pc" ] || die "lib/pkgconfig/$name.pc was not installed"
done
leftover=$(grep -rlF "$stage" "$stage" || true)
[ -z "$leftover" ] || die "these files name the build's own folder: ${leftover//$stage\//}"
sndfile_libs=$(pkg-config --static --libs sndfile)
for lib in -lsndfile -lFLAC -lvorbisenc -lvorbis -logg -lopus; do
  [[ " $sndfile_libs " == *" $lib "* ]] || die "pkg-config --static --libs sndfile lacks $lib: $sndfile_libs"
done
check=$builds/check
mkdir -p "$check"
cat >"$check/check.c" <<'EOF'
#include <ebur128.h>
#include <mpg123.h>
#include <sndfile.h>
int main(void) {
  SF_INFO info = {0};
  SNDFILE *f = sf_open("none.flac", SFM_READ, &info);
  ebur128_state *st = ebur128_init(2, 44100, EBUR128_MODE_I);
  ebur128_destroy(&st);
  mpg123_init();
  return f != 0 || sf_version_string() == 0;
}
EOF
cat >"$check/check.cpp" <<'EOF'
#include <fileref.h>
int main() {
  TagLib::FileRef f(L"none.mp3");
  return f.isNull() ? 0 : 1;
}
EOF
# shellcheck disable=SC2046 # pkg-config's output is a list of words
"$cc" -o "$check/check-c.exe" "$check/check.c" $(pkg-config --cflags sndfile libebur128 libmpg123) \
  -static $(pkg-config --static --libs sndfile libebur128 libmpg123) >"$logs/check-$arch.log" 2>&1 ||
  { tail -n 30 "$logs/check-$arch.log" >&2; die "a C program does not link against the libraries"; }
# shellcheck disable=SC2046
"$cxx" -o "$check/check-cpp.exe" "$check/check.cpp" $(pkg-config --cflags taglib) \
  -static $(pkg-config --static --libs taglib) >>"$logs/check-$arch.log" 2>&1 ||
  { tail -n 30 "$logs/check-$arch.log" >&2; die "a C++ program does not link against TagLib"; }

# The licence texts, as each package ships them, and the record of the
# sources (last: it marks the prefix complete).
mkdir -p "$stage/licences"
licence_files() {
  case $1 in
    flac) echo COPYING.Xiph ;; # libFLAC's; the rest of the files are the programs'
    taglib) echo COPYING.LGPL COPYING.MPL ;;
    *) echo COPYING ;;
  esac
}
for package in "${packages[@]}"; do
  tree=$(tree_of "$package")
  for name in $(licence_files "$package"); do
    [ -f "$tree/$name" ] || die "$package's source has no $name"
    cp "$tree/$name" "$stage/licences/$package-$name.txt"
  done
  # Debian's record of every file's licence: also the parts under licences of
  # their own (libsndfile's GSM 6.10 and ALAC code, for one).
  if [ -f "$tree/debian/copyright" ]; then
    cp "$tree/debian/copyright" "$stage/licences/$package-copyright.txt"
  fi
done
# mingw has no sys/queue.h, so libebur128 compiles its own copy, whose BSD
# licence asks binaries to carry its notice: the file's first comment.
queue_h=$(tree_of libebur128)/ebur128/queue/sys/queue.h
[ -f "$queue_h" ] || die "libebur128's source has no ebur128/queue/sys/queue.h"
sed -n '1,/\*\//p' "$queue_h" >"$stage/licences/libebur128-queue.h.txt"
{
  echo "Static libraries for $arch Windows, built from Debian's source packages by"
  echo "scripts/build-win-libs.sh in the Orvane MP3 plug-in's sources, with"
  echo "$($cc --version | head -n 1)."
  echo "The same sources come from Debian's archive, which keeps every version:"
  echo "  apt-get source PACKAGE=VERSION"
  echo "licences/ holds each package's licence texts as <package>-<file>.txt."
  echo
  for package in "${packages[@]}"; do
    echo
    cat "$builds/sources/$package.txt"
  done
} >"$stage/SOURCES.txt"

put_in_place "$stage"
rm -rf "$builds"
log "built ${prefix#"$root"/} in $(($(date +%s) - started)) s ($(du -sh "$prefix" | cut -f1))"

mkdir -p "$shared_dir"
copy=$(mktemp -d "$shared_dir/.$arch.XXXXXX")
chmod 755 "$copy"
cp -R "$prefix/." "$copy/"
rm -rf "$shared"
mv "$copy" "$shared"
