#!/usr/bin/env bash
# Builds every package into dist/, with their checksums in dist/SHA256SUMS:
#
#   orvane-mp3_<version>_<arch>.deb    Debian package (CPack): the programs in
#                                      /usr/bin, the plug-in and its encoder
#                                      library in /usr/lib/<multiarch>/orvane,
#                                      man pages, bash and zsh completion
#   orvane-mp3-<version>-win32.zip     32-bit Windows: orvane_mp3.dll, the
#   orvane-mp3-<version>-win64.zip     matching lame_enc.dll, both programs,
#                                      INSTALL.txt, LICENSE.txt, LAME's and
#                                      the libraries' licences and sources
#   orvane-mp3-<version>-source.tar.xz with the zips: the project at this
#                                      commit, the exact Debian source
#                                      packages of LAME and of the libraries
#                                      built into the programs, REBUILD.txt
#                                      (scripts/source_archive.py); each zip's
#                                      INSTALL.txt names it and its SHA-256
#
# usage: package.sh [deb] [win32] [win64]      (default: all three)
#
# Release builds in build/package-<kind>, stripped; the Debian package is
# checked with lintian (an error fails), each zip statically (image format,
# exports, imports, contents), the source archive unpacked and verified; the
# README's install line is tried on the Debian tree as the main job builds it.
# Runs as root the first time (scripts/setup.sh), in a git clone.
#
# Reproducible: two runs on one commit, in clones in different folders, give
# the same bytes. Every time is the commit's (SOURCE_DATE_EPOCH, which the
# linkers and strip also write into the Windows images), the build folder is
# mapped to "." in what the compilers write (-ffile-prefix-map, in these
# builds only, so that the test presets' compiler cache stays valid), and
# the archives are written again with their entries sorted, their times the
# commit's and owner root: the .deb by dpkg-deb, the zips by zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(deb win32 win64)
for kind in "${kinds[@]}"; do
  case $kind in
    deb | win32 | win64) ;;
    *) echo "usage: $0 [deb] [win32] [win64]" >&2; exit 2 ;;
  esac
done
scripts/setup.sh encode package

# Always through ccache (the package group installs it): with its base
# folder the compilers are handed source names relative to the build folder,
# on a hit and on a miss alike, and those names are in the debug information
# that the linker's build ID is computed over before stripping. A build
# without ccache sees absolute names (mapped to "." below) and so gets other
# build IDs: the packages' bytes are those of a build through ccache.
command -v ccache >/dev/null || { echo "package: ccache is missing (scripts/setup.sh package)" >&2; exit 1; }
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
unset CCACHE_DISABLE
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
jobs=$(nproc)
dist=$root/dist
mkdir -p "$dist"
version=$(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project version in CMakeLists.txt" >&2; exit 1; }

commit=$(git rev-parse --verify HEAD 2>/dev/null) || { echo "package: not in a git clone" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
# Archive tools write local times (zip) and sort by the locale.
export TZ=UTC
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "package: note: the tree has changes that are not committed; the packages are built from them," \
    "the source archive from the commit ${commit:0:12}" >&2
fi
# What the compilers write names the top folder "." (source file names in
# assertions and debug information), so that the folder of the clone leaves
# no trace in the binaries.
prefix_map="-ffile-prefix-map=$root=."

# cpack_into BUILD GENERATOR: runs CPack in BUILD, leaves the package in
# BUILD/packages and prints its path.
cpack_into() {
  local build=$1 generator=$2
  rm -rf "$build/packages"
  (cd "$build" && cpack -G "$generator" -B "$build/packages") >>"$ORVANE_LOG_DIR/package-$(basename "$build").log" 2>&1 ||
    { tail -n 30 "$ORVANE_LOG_DIR/package-$(basename "$build").log" >&2; return 1; }
  find "$build/packages" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) | head -n 1
}

# size FILE: its size in bytes.
size() { stat -c %s "$1"; }

# normalise_tree DIR: every entry's time the commit's; folders 0755.
normalise_tree() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# reproducible_deb DEB OUT: DEB built again by dpkg-deb, which sorts the
# entries, takes the commit's time for the ar members and clamps the files'
# times to it; the files and control files as CPack made them, owner root.
reproducible_deb() {
  local deb=$1 out=$2 tmp
  tmp=$(mktemp -d "$root/build/package-deb/repack.XXXXXX")
  dpkg-deb -R "$deb" "$tmp/root"
  normalise_tree "$tmp/root"
  dpkg-deb --root-owner-group -Zxz --build "$tmp/root" "$out" >/dev/null
  rm -rf "$tmp"
}

# reproducible_zip ZIP OUT: ZIP's files zipped again in name order, each with
# the commit's time (in UTC), files 0644, folders 0755, no extra fields
# (owners, other times).
reproducible_zip() {
  local zip=$1 out=$2 tmp
  tmp=$(mktemp -d "$root/build/repack-zip.XXXXXX")
  unzip -q "$zip" -d "$tmp/root"
  find "$tmp/root" -type f -exec chmod 0644 {} +
  normalise_tree "$tmp/root"
  rm -f "$out"
  (cd "$tmp/root" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -9 -@ "$out")
  rm -rf "$tmp"
}

# names_build_folder FILE...: lists the files whose bytes name this clone's
# folder (a source path that the prefix map missed, a run path).
names_build_folder() {
  grep -l -a -F "$root" "$@" || true
}

package_deb() {
  local build=$root/build/package-deb
  echo
  echo "== Debian package"
  # A new tree each time: its flags are read at the first configure, and the
  # README's install line is tried on what the main job's build step alone
  # makes in it. The compilers' work comes from ccache.
  rm -rf "$build"
  # Debian's own compiler and linker flags (hardening included), as a
  # package built by dpkg-buildpackage would have them.
  (
    # reproducible=+all: among others -ffile-prefix-map for this folder.
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=+all"
    eval "$(dpkg-buildflags --export=sh)"
    export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
    [[ " $CXXFLAGS " == *" $prefix_map "* ]] || export CFLAGS="$CFLAGS $prefix_map" CXXFLAGS="$CXXFLAGS $prefix_map"
    step package-deb.log "configuring build/package-deb (Release, prefix /usr)" \
      cmake --preset release -B "$build" -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}"
  )
  step package-deb.log "building what the main job builds" main_job_build "$build" || return 1
  # Before CPack, which would build the rest of the tree: the README's
  # install step after the main job (scripts/run.sh), into an empty prefix.
  step package-deb.log "the README's install line on it" tests/packaging/readme_install_test.sh "$build" ||
    return 1
  local deb
  deb=$(cpack_into "$build" DEB)
  [ -n "$deb" ] || { echo "package: CPack made no .deb" >&2; return 1; }
  rm -f "$dist"/orvane-mp3_*.deb
  reproducible_deb "$deb" "$dist/$(basename "$deb")" || return 1
  deb=$dist/$(basename "$deb")
  local unpacked named
  unpacked=$(mktemp -d "$build/unpacked.XXXXXX")
  dpkg-deb -x "$deb" "$unpacked"
  named=$(find "$unpacked" -type f -exec grep -l -a -F "$root" {} + || true)
  rm -rf "$unpacked"
  [ -z "$named" ] || { echo "package: these files of the .deb name the build folder $root: $named" >&2; return 1; }
  echo "made ${deb#"$root"/} ($(size "$deb") bytes, no file names the build folder); it installs:"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "  " $6 " (" $3 " bytes)"}'
  echo "depends: $(dpkg-deb -f "$deb" Depends)"
  for f in orvane-encode orvane-tags orvane_mp3.so liblame_enc.so; do
    echo "  $f: $(size "$(find "$build/bin" -maxdepth 1 -name "$f")") bytes before stripping"
  done
  echo "lintian:"
  local status=0
  lintian --fail-on error --display-info "$deb" 2>&1 | sed 's/^/  /' || status=$?
  [ "$status" -eq 0 ] || { echo "package: lintian reports errors" >&2; return 1; }
  echo "  (end of lintian's report)"
}

package_zip() {
  local width=$1 arch preset
  case $width in
    win32) arch=i686 ;;
    win64) arch=x86_64 ;;
  esac
  local build=$root/build/package-$width
  echo
  echo "== Windows zip, $width"
  [ -n "$source_sha256" ] || { echo "package: no source archive for the $width zip" >&2; return 1; }
  step package-$width.log "configuring build/package-$width (Release)" \
    cmake --preset "$width" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF "${launcher[@]}" \
    "-DCMAKE_C_FLAGS=$prefix_map" "-DCMAKE_CXX_FLAGS=$prefix_map" \
    "-DORVANE_SOURCE_ARCHIVE=$(basename "$source_archive")" "-DORVANE_SOURCE_ARCHIVE_SHA256=$source_sha256"
  step package-$width.log "building" cmake --build "$build" -j "$jobs"
  local zip
  zip=$(cpack_into "$build" ZIP)
  [ -n "$zip" ] || { echo "package: CPack made no .zip" >&2; return 1; }
  rm -f "$dist/orvane-mp3-"*"-$width.zip"
  reproducible_zip "$zip" "$dist/$(basename "$zip")" || return 1
  zip=$dist/$(basename "$zip")
  echo "made ${zip#"$root"/} ($(size "$zip") bytes); sizes before and after stripping:"
  local f
  for f in orvane_mp3.dll lame_enc.dll orvane-encode.exe orvane-tags.exe; do
    printf '  %-18s %9s -> %9s bytes\n' "$f" "$(size "$build/bin/$f")" \
      "$(unzip -Z -l "$zip" | awk -v f="/$f" 'substr($NF, length($NF) - length(f) + 1) == f {print $4}')"
  done
  local named
  named=$(names_build_folder "$build/bin/orvane_mp3.dll" "$build/bin/orvane-encode.exe" "$build/bin/orvane-tags.exe")
  # The libraries built in come from scripts/build-win-libs.sh's prefix as
  # it is (shared between clones through the user's cache): a path in them
  # is that build's, outside this script's hands.
  [ -z "$named" ] || echo "package: note: these name the build folder $root: $named" >&2
  /usr/bin/python3 tests/packaging/check_win_zip.py --zip "$zip" --width "$width" --version "$version" \
    --source-archive "$source_archive"
}

# The LAME DLL and the libraries for each width, before the source archive
# that holds their sources.
win_parts() {
  local width=$1 arch
  case $width in
    win32) arch=i686 ;;
    win64) arch=x86_64 ;;
  esac
  step lame-dll-$arch.log "building the $arch LAME DLL" scripts/build-lame-dll.sh "$arch" || return 1
  step win-libs-$arch.log "building the $arch Windows libraries" scripts/build-win-libs.sh "$arch" || return 1
  records+=("$root/.cache/lame/$arch/LAME-SOURCE.txt" "$root/.cache/winlibs/$arch/SOURCES.txt")
}

# make_source_archive: the source archive of the zips from the records of
# what they are built from; sets source_sha256.
make_source_archive() {
  echo
  echo "== Source archive"
  rm -f "$dist"/orvane-mp3-*-source.tar.xz
  step source-archive.log "writing ${source_archive#"$root"/} (commit ${commit:0:12})" \
    /usr/bin/python3 scripts/source_archive.py --out "$source_archive" --version "$version" --commit "$commit" \
    --epoch "$SOURCE_DATE_EPOCH" --cache "$root/.cache" "${records[@]}" || return 1
  step source-archive.log "unpacking and checking it" /usr/bin/python3 tests/packaging/check_source_archive.py \
    --archive "$source_archive" --version "$version" --commit "$commit" "${records[@]}" || return 1
  source_sha256=$(sha256sum "$source_archive" | cut -d' ' -f1)
  echo "made ${source_archive#"$root"/} ($(size "$source_archive") bytes, SHA-256 $source_sha256)"
}

status=0
source_archive=$dist/orvane-mp3-$version-source.tar.xz
source_sha256=
records=()
widths=()
for kind in "${kinds[@]}"; do
  case $kind in
    win32 | win64) widths+=("$kind") ;;
  esac
done
if [ ${#widths[@]} -gt 0 ]; then
  echo
  echo "== What the zips are built from"
  for width in "${widths[@]}"; do
    win_parts "$width" || status=1
  done
  [ "$status" -ne 0 ] || make_source_archive || status=1
fi
for kind in "${kinds[@]}"; do
  case $kind in
    deb) package_deb || status=1 ;;
    win32 | win64) package_zip "$kind" || status=1 ;;
  esac
done

(cd "$dist" && export LC_ALL=C && rm -f SHA256SUMS && sha256sum -- *.deb *.zip *-source.tar.xz 2>/dev/null >SHA256SUMS || true)
echo
echo "dist/:"
(cd "$dist" && ls -l --time-style=+ | sed -n 's/^[-l][^ ]* *[0-9]* [^ ]* [^ ]* *\([0-9]*\)  *\(.*\)$/  \2 (\1 bytes)/p')
echo "checksums in dist/SHA256SUMS"
[ "$status" -eq 0 ] || echo "package: some packages failed (see above)" >&2
exit $status
