#!/usr/bin/env bash
# Runs every test, leg by leg, after installing what is missing:
#
#   linux       native build, every test
#   linux-asan  AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz
#               corpora replayed
#   fuzz        each fuzz target run for 30 s from its corpus (scripts/fuzz.sh
#               --check: clang's libFuzzer, the linux-fuzz preset)
#   win64       the 64-bit Windows DLL, programs and tests under wine64, with
#               the real 64-bit LAME DLL
#   packages    scripts/package.sh: the Debian package built, checked by
#               lintian, installed with dpkg -i, used and removed again; the
#               win64 zip unpacked into a fresh folder and wine64 prefix and
#               its programs run; the win32 zip checked statically; the
#               source archive unpacked and checked; the README's install
#               line on the Debian tree as the main job's build step leaves
#               it (the same step in a fresh clone: scripts/release-check.sh)
#   win32       the 32-bit Windows DLL (the original target) under wine, with
#               the real 32-bit LAME DLL: natively where this kernel executes
#               32-bit programs; elsewhere under QEMU's user-mode emulation,
#               and then only the tests of the win32-emulated test preset
#
# The 32-bit leg runs last: while i386 programs run emulated, every wine start
# (also wine64's wineboot, which starts 32-bit helpers) is slow.
# ORVANE_WIN32_LEG=native|emulated|skip forces its mode (run is native's old
# name); by default the kernel is probed. Exit status 0 when every leg that
# ran passed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

jobs=$(nproc)
status=0

# The probe runs before this script registers any emulation: while an i386
# handler is registered, every 32-bit program runs.
win32_leg=${ORVANE_WIN32_LEG:-auto}
win32_reason=
case $win32_leg in
  run) win32_leg=native; win32_reason="ORVANE_WIN32_LEG=run" ;;
  native | emulated | skip) win32_reason="ORVANE_WIN32_LEG=$win32_leg" ;;
  auto)
    if entry=$(i386_binfmt_entry); then
      win32_leg=emulated
      win32_reason="i386 programs already run through the binfmt_misc entry '$entry'"
    elif can_run_32bit; then
      win32_leg=native
      win32_reason="this kernel executes 32-bit programs"
    else
      win32_leg=emulated
      win32_reason="this kernel cannot execute 32-bit programs (Exec format error)"
    fi
    ;;
  *) echo "test: ORVANE_WIN32_LEG must be native, emulated or skip, not '$win32_leg'" >&2; exit 2 ;;
esac

groups=(test win64 package)
[ "$win32_leg" != skip ] && groups+=(win32)
[ "$win32_leg" = emulated ] && groups+=(emulation)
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

# build_leg NAME TITLE [CONFIGURE ARGS...]: configures and builds one preset;
# on failure says so, remembers it and returns 1.
build_leg() {
  local name=$1 title=$2
  shift 2
  echo
  echo "== $title"
  if ! cmake --preset "$name" "${launcher[@]}" "$@" >"$ORVANE_LOG_DIR/configure-$name.log" 2>&1; then
    echo "configuring $name failed:"; tail -n 30 "$ORVANE_LOG_DIR/configure-$name.log"
    status=1; return 1
  fi
  if ! quiet_build --preset "$name" -j "$jobs"; then
    echo "building $name failed"; status=1; return 1
  fi
}

# leg NAME TITLE [CONFIGURE ARGS...]: builds and tests one preset; a failure is
# remembered and the next leg still runs.
leg() {
  build_leg "$@" || return 0
  ctest --preset "$1" -j "$jobs" || status=1
}

# The 32-bit tests under emulation. ctest runs in a session of its own, so that
# an interrupt or a TERM to this script reaches every test through the trap;
# the leg's wine servers (and with them the emulated wine processes) are
# stopped and the i386 entry removed on every way out. The test presets set
# QEMU_RESERVED_VA: without a reserved guest space wine cannot map its shared
# user data, and at every start wine probes the whole 32-bit address space,
# which costs qemu more the larger that space is; just above the 2 GiB of a
# Windows process leaves room for the emulated stack.
win32_ctest=
win32_emulated_tests() {
  local names how
  names=$(ctest --preset win32-emulated -N | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')
  echo "Under emulation every 32-bit program start is slow, so this leg runs the subset named by the"
  echo "test preset win32-emulated in CMakePresets.json; the whole suite runs where the kernel"
  echo "executes 32-bit programs. Subset: $names"
  trap win32_emulation_end EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! how=$(i386_emulation_begin); then
    echo "could not set up the emulation of i386 programs"; status=1
  else
    echo "i386 programs run under qemu-i386 through $how"
    setsid ctest --preset win32-emulated -j "$jobs" &
    win32_ctest=$!
    wait "$win32_ctest" || status=1
    win32_ctest=
    if ! i386_binfmt_entry >/dev/null; then
      echo "the i386 entry went away during the tests (something else removed it): failures above may be 'Exec format error'"
    fi
  fi
  win32_emulation_end
  trap - EXIT INT TERM
}
win32_emulation_end() {
  if [ -n "$win32_ctest" ]; then
    kill -TERM -- "-$win32_ctest" 2>/dev/null || true
    win32_ctest=
  fi
  local prefix
  for prefix in build/win32/wineprefix*/; do
    [ -d "$prefix" ] && WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
  done
  i386_emulation_end || echo "could not remove the i386 entry from $I386_BINFMT_DIR"
}

mkdir -p "$ORVANE_LOG_DIR"
leg linux "Linux leg"
leg linux-asan "Linux leg under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz corpora replayed" \
  -DORVANE_BUILD_FUZZ=ON

# Replaying finds only what the corpora hold; a short run from them catches an
# invariant that any fresh input breaks. The corpora stay as committed.
echo
echo "== Fuzz targets, 30 s each from their corpora (libFuzzer)"
scripts/fuzz.sh --check 30 || status=1

if step lame-dll-x86_64.log "building the 64-bit LAME DLL" scripts/build-lame-dll.sh x86_64 &&
  step win-libs-x86_64.log "building the 64-bit Windows libraries" scripts/build-win-libs.sh x86_64; then
  leg win64 "64-bit Windows leg (wine64)"
else
  status=1
fi

echo
echo "== Packages (before the 32-bit leg: the win64 zip runs under wine64)"
if scripts/package.sh; then
  version=$(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
  tests/packaging/deb_install_test.sh "dist/orvane-mp3_${version}_$(dpkg --print-architecture).deb" || status=1
  /usr/bin/python3 tests/packaging/check_win_zip.py --zip "dist/orvane-mp3-$version-win64.zip" --width win64 \
    --version "$version" --wine /usr/lib/wine/wine64 --wineserver /usr/lib/wine/wineserver64 || status=1
else
  status=1
fi

echo
if [ "$win32_leg" = skip ]; then
  echo "32-bit Windows leg: not run: $win32_reason."
elif ! step lame-dll-i686.log "building the 32-bit LAME DLL" scripts/build-lame-dll.sh i686 ||
  ! step win-libs-i686.log "building the 32-bit Windows libraries" scripts/build-win-libs.sh i686; then
  status=1
elif [ "$win32_leg" = native ]; then
  leg win32 "32-bit Windows leg (wine), native: $win32_reason"
elif build_leg win32 "32-bit Windows leg (wine), emulated by qemu-i386: $win32_reason"; then
  win32_emulated_tests
fi

exit $status
