#!/usr/bin/env bash
# Runs every test: the Linux leg (native) and the Windows leg (32-bit DLL and
# programs under wine). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
[ -x scripts/build-lame-dll.sh ] && scripts/build-lame-dll.sh

jobs=$(nproc)
status=0

echo "== Linux leg"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs" || status=1

echo "== Linux leg under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz corpora replayed"
cmake --preset linux-asan -DORVANE_BUILD_FUZZ=ON >/dev/null
cmake --build --preset linux-asan -j "$jobs"
ctest --preset linux-asan -j "$jobs" || status=1

echo "== Windows leg (wine)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs" || status=1

exit $status
