#!/usr/bin/env bash
# Builds every package into dist/, with their checksums in dist/SHA256SUMS:
#
#   orvane-mp3_<version>_<arch>.deb    Debian package (CPack): the programs in
#                                      /usr/bin, the plug-in and its encoder
#                                      library in /usr/lib/<multiarch>/orvane,
#                                      man pages, bash and zsh completion
#   orvane-mp3-<version>-win32.zip     32-bit Windows: orvane_mp3.dll, the
#   orvane-mp3-<version>-win64.zip     matching lame_enc.dll, both programs,
#                                      INSTALL.txt, LAME's licence and source
#
# usage: package.sh [deb] [win32] [win64]      (default: all three)
#
# Release builds in build/package-<kind>, stripped; the Debian package is
# checked with lintian (an error fails), each zip statically (image format,
# exports, imports, contents). Runs as root the first time (scripts/setup.sh).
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

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
jobs=$(nproc)
dist=$root/dist
mkdir -p "$dist"
version=$(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project version in CMakeLists.txt" >&2; exit 1; }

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

package_deb() {
  local build=$root/build/package-deb
  echo
  echo "== Debian package"
  # Debian's own compiler and linker flags (hardening included), as a
  # package built by dpkg-buildpackage would have them; read at the first
  # configure of the tree.
  (
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    eval "$(dpkg-buildflags --export=sh)"
    export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
    step package-deb.log "configuring build/package-deb (Release, prefix /usr)" \
      cmake --preset release -B "$build" -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}"
  )
  step package-deb.log "building" cmake --build "$build" -j "$jobs"
  local deb
  deb=$(cpack_into "$build" DEB)
  [ -n "$deb" ] || { echo "package: CPack made no .deb" >&2; return 1; }
  rm -f "$dist"/orvane-mp3_*.deb
  cp -f "$deb" "$dist/"
  deb=$dist/$(basename "$deb")
  echo "made ${deb#"$root"/} ($(size "$deb") bytes); it installs:"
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
  step lame-dll-$arch.log "building the $arch LAME DLL" scripts/build-lame-dll.sh "$arch" || return 1
  step win-libs-$arch.log "building the $arch Windows libraries" scripts/build-win-libs.sh "$arch" || return 1
  step package-$width.log "configuring build/package-$width (Release)" \
    cmake --preset "$width" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF "${launcher[@]}"
  step package-$width.log "building" cmake --build "$build" -j "$jobs"
  local zip
  zip=$(cpack_into "$build" ZIP)
  [ -n "$zip" ] || { echo "package: CPack made no .zip" >&2; return 1; }
  rm -f "$dist/orvane-mp3-"*"-$width.zip"
  cp -f "$zip" "$dist/"
  zip=$dist/$(basename "$zip")
  echo "made ${zip#"$root"/} ($(size "$zip") bytes); sizes before and after stripping:"
  local f
  for f in orvane_mp3.dll lame_enc.dll orvane-encode.exe orvane-tags.exe; do
    printf '  %-18s %9s -> %9s bytes\n' "$f" "$(size "$build/bin/$f")" \
      "$(unzip -Z -l "$zip" | awk -v f="/$f" 'substr($NF, length($NF) - length(f) + 1) == f {print $4}')"
  done
  /usr/bin/python3 tests/packaging/check_win_zip.py --zip "$zip" --width "$width" --version "$version"
}

status=0
for kind in "${kinds[@]}"; do
  case $kind in
    deb) package_deb || status=1 ;;
    win32 | win64) package_zip "$kind" || status=1 ;;
  esac
done

(cd "$dist" && rm -f SHA256SUMS && sha256sum -- *.deb *.zip 2>/dev/null >SHA256SUMS || true)
echo
echo "dist/:"
(cd "$dist" && ls -l --time-style=+ | sed -n 's/^[-l][^ ]* *[0-9]* [^ ]* [^ ]* *\([0-9]*\)  *\(.*\)$/  \2 (\1 bytes)/p')
echo "checksums in dist/SHA256SUMS"
[ "$status" -eq 0 ] || echo "package: some packages failed (see above)" >&2
exit $status
