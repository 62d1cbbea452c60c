#!/usr/bin/env bash
# Runs a Windows test program that opens real dialogs: under wine, on a
# virtual X display that this script starts, in a wine prefix of its own (a
# wine server keeps the display it was started with, so the dialog tests do
# not share one with the console tests). While the program shows its dialog
# it may ask for a screenshot, which lands in SHOT_DIR/config-dialog.png.
#
# usage: dialog_wine_run.sh WINE WINESERVER TEST_EXE WINEPREFIX SHOT_DIR [test arguments...]
# WINE and WINESERVER: the build's wine loader (wine, or wine64 for 64-bit
# programs) and the server that belongs to it.
set -euo pipefail

wine=$1
wineserver=$2
exe=$3
export WINEPREFIX=$4
shots=$5
shift 5

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$shots"
rm -f "$shots/dialog-open" "$shots/dialog-shot"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A server of this prefix left from an earlier run may hold an old display.
"$wineserver" -k 2>/dev/null || true

# Xvfb picks a free display number and writes it to descriptor 3 when ready.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A new prefix is set up first, so that its one-time work is not in the test.
# There is no window manager on the display: wine draws the frames itself
# (captions and close boxes show in the screenshot) and does not wait for a
# manager to answer when a window goes.
"$wine" wineboot -u >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
"$wineserver" -w

export ORVANE_SCREENSHOT_DIR="Z:${shots//\//\\}"
"$wine" "$exe" "$@" &
test_pid=$!
while kill -0 "$test_pid" 2>/dev/null; do
  if [ -e "$shots/dialog-open" ] && [ ! -e "$shots/dialog-shot" ]; then
    import -display "$DISPLAY" -window root "$shots/config-dialog.png" || echo "screenshot failed" >&2
    touch "$shots/dialog-shot"
  fi
  sleep 0.1
done
status=0
wait "$test_pid" || status=$?
rm -f "$shots/dialog-open" "$shots/dialog-shot"
exit "$status"
