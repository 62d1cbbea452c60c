#!/usr/bin/env bash
# Runs every test, leg by leg, after installing what is missing:
#
#   linux       native build, every test
#   linux-asan  AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz
#               corpora replayed
#   win64       the 64-bit Windows DLL, programs and tests under wine64, with
#               the real 64-bit LAME DLL
#   win32       the 32-bit Windows DLL (the original target) under wine, with
#               the real 32-bit LAME DLL: only where this kernel can execute
#               32-bit programs; elsewhere one line says it was not run
#   packages    scripts/package.sh: the Debian package built, checked by
#               lintian, installed with dpkg -i, used and removed again; the
#               win64 zip unpacked into a fresh folder and wine64 prefix and
#               its programs run; the win32 zip checked statically
#
# ORVANE_WIN32_LEG=run|skip forces the 32-bit leg on or off (default: probe).
# Exit status 0 when every leg that ran passed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

jobs=$(nproc)
status=0

win32_leg=${ORVANE_WIN32_LEG:-auto}
win32_reason=
case $win32_leg in
  run | skip) win32_reason="ORVANE_WIN32_LEG=$win32_leg" ;;
  auto)
    if can_run_32bit; then
      win32_leg=run
    else
      win32_leg=skip
      win32_reason="this kernel cannot execute 32-bit programs (Exec format error), so wine32 cannot run"
    fi
    ;;
  *) echo "test: ORVANE_WIN32_LEG must be run or skip, not '$win32_leg'" >&2; exit 2 ;;
esac

groups=(test win64 package)
[ "$win32_leg" = run ] && groups+=(win32)
scripts/setup.sh "${groups[@]}"

# Four builds of the same sources: ccache keeps the compiler's results between
# runs, also across clones (paths relative to the top folder, the build
# folder left out of the hash), so that a second run builds in a fraction of
# the time. A first run on a new machine compiles everything.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# leg NAME TITLE [CONFIGURE ARGS...]: configures, builds and tests one preset;
# a failure is remembered and the next leg still runs.
leg() {
  local name=$1 title=$2
  shift 2
  echo
  echo "== $title"
  if ! cmake --preset "$name" "${launcher[@]}" "$@" >"$ORVANE_LOG_DIR/configure-$name.log" 2>&1; then
    echo "configuring $name failed:"; tail -n 30 "$ORVANE_LOG_DIR/configure-$name.log"
    status=1; return
  fi
  if ! quiet_build --preset "$name" -j "$jobs"; then
    echo "building $name failed"; status=1; return
  fi
  ctest --preset "$name" -j "$jobs" || status=1
}

mkdir -p "$ORVANE_LOG_DIR"
leg linux "Linux leg"
leg linux-asan "Linux leg under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz corpora replayed" \
  -DORVANE_BUILD_FUZZ=ON

if step lame-dll-x86_64.log "building the 64-bit LAME DLL" scripts/build-lame-dll.sh x86_64; then
  leg win64 "64-bit Windows leg (wine64)"
else
  status=1
fi

echo
if [ "$win32_leg" = run ]; then
  if step lame-dll-i686.log "building the 32-bit LAME DLL" scripts/build-lame-dll.sh i686; then
    leg win32 "32-bit Windows leg (wine)"
  else
    status=1
  fi
else
  echo "32-bit Windows leg: not run: $win32_reason."
fi

echo
echo "== Packages"
if scripts/package.sh; then
  version=$(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
  tests/packaging/deb_install_test.sh "dist/orvane-mp3_${version}_$(dpkg --print-architecture).deb" || status=1
  /usr/bin/python3 tests/packaging/check_win_zip.py --zip "dist/orvane-mp3-$version-win64.zip" --width win64 \
    --version "$version" --wine /usr/lib/wine/wine64 --wineserver /usr/lib/wine/wineserver64 || status=1
else
  status=1
fi

exit $status
