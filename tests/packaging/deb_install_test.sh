#!/usr/bin/env bash
# The Debian package as a user meets it: lintian finds no error (its warnings
# are listed), dpkg -i installs it, the programs on the PATH say their
# versions, which match the package's, and the MIT licence, which the
# copyright file states; they encode and tag a file; the man pages and the
# bash completion are found; dpkg -r then leaves none of the
# files that the package installed.
#
# usage: deb_install_test.sh DEB
# Needs root. Leaves a machine that has orvane-mp3 installed (or orvane
# programs in /usr/bin from elsewhere) alone: it says so and exits 0 without
# testing.
set -euo pipefail
deb=${1:?usage: $0 DEB}
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed'; then
  echo "SKIPPED: $name $(dpkg-query -W -f='${Version}' "$name") is installed on this machine; it is left alone"
  exit 0
fi
for program in /usr/bin/orvane-encode /usr/bin/orvane-tags; do
  if [ -e "$program" ]; then
    echo "SKIPPED: $program exists and belongs to no $name package; it is left alone"
    exit 0
  fi
done

echo "== lintian"
lintian_out=$(lintian --fail-on error --display-info "$deb" 2>&1) && lintian_status=0 || lintian_status=$?
printf '%s\n' "$lintian_out" | sed 's/^/  /'
[ "$lintian_status" -eq 0 ] && pass "lintian: no error" || fail "lintian reports errors (status $lintian_status)"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-deb-test.XXXXXX")
installed=0
# dpkg_waiting ARGS...: dpkg ARGS, waiting up to five minutes while another
# program (apt-get on a shared machine) holds dpkg's lock.
dpkg_waiting() {
  local tries=0
  while true; do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    if ! grep -q 'lock' "$work/dpkg.log" || [ "$tries" -ge 60 ]; then return 1; fi
    tries=$((tries + 1))
    sleep 5
  done
}
cleanup() {
  if [ "$installed" -eq 1 ]; then dpkg_waiting -r "$name" || echo "could not remove $name: $(cat "$work/dpkg.log")"; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== dpkg -i"
if ! dpkg_waiting -i "$deb"; then
  sed 's/^/  /' "$work/dpkg.log"
  installed=1
  fail "dpkg -i"
  exit 1
fi
installed=1
pass "dpkg -i $(basename "$deb")"
dpkg -L "$name" >"$work/files"

echo "== the installed programs"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
licence_line="Copyright (c) 2026 The Orvane developers; MIT licence: free to use, copy, change and share, without warranty."
expected="orvane-encode $version
plug-in: orvane_mp3 $version (/usr/lib/$multiarch/orvane/orvane_mp3.so)"
# From the PATH, as a user runs it.
got=$(cd "$work" && PATH=/usr/bin:/bin orvane-encode --version 2>&1) || fail "orvane-encode --version: status $?"
if [ "$(head -n 2 <<<"$got")" = "$expected" ] && grep -qE '^encoder library: LAME [0-9]+\.[0-9]{2,}$' <<<"$got"; then
  pass "orvane-encode --version: $(tr '\n' '|' <<<"$got")"
else
  fail "orvane-encode --version printed: $got"
fi
if [ "$(tail -n 1 <<<"$got")" = "$licence_line" ]; then
  pass "orvane-encode --version ends with the licence"
else
  fail "orvane-encode --version does not end with '$licence_line'"
fi
got=$(PATH=/usr/bin:/bin orvane-tags --version 2>&1) || true
[ "$got" = "orvane-tags $version
$licence_line" ] && pass "orvane-tags --version: $(tr '\n' '|' <<<"$got")" ||
  fail "orvane-tags --version printed: $got"

echo "== the licence"
# Debian's place for the package's terms: the MIT licence's text, word for
# word as LICENSE has it, for every file of the package.
copyright=/usr/share/doc/$name/copyright
if [ -f "$copyright" ] && grep -qx 'Files: \*' "$copyright" && grep -qx 'License: Expat' "$copyright" &&
  grep -qx ' Copyright (c) 2026 The Orvane developers' "$copyright" &&
  grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright" &&
  grep -qx ' SOFTWARE.' "$copyright" && ! grep -qi 'all rights reserved' "$copyright"; then
  pass "$copyright: every file under the MIT (Expat) licence"
else
  fail "$copyright lacks the MIT licence's terms: $(head -c 600 "$copyright" 2>&1)"
fi

/usr/bin/python3 - "$work/song.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", (i * 37) % 4000 - 2000, (i * 11) % 3000 - 1500) for i in range(88200)))
PY
if (cd "$work" && XDG_CONFIG_HOME=$work/config PATH=/usr/bin:/bin orvane-encode -q --title "From the package" -V 2 song.wav) &&
  [ -s "$work/song.mp3" ]; then
  frames=$(mpg123 -q -s "$work/song.mp3" 2>/dev/null | wc -c)
  shown=$(PATH=/usr/bin:/bin orvane-tags show "$work/song.mp3")
  if [ "$frames" -eq $((88200 * 4)) ] && grep -q '"Title" = "From the package"' <<<"$shown"; then
    pass "encoded and tagged from /usr/bin; mpg123 decodes all 88200 frames"
  else
    fail "the encoded file: $frames bytes of PCM from mpg123, tag: $shown"
  fi
else
  fail "orvane-encode from /usr/bin did not encode"
fi

echo "== man pages and completion"
for page in orvane-encode orvane-tags; do
  where=$(man -w "$page" 2>&1) && [ "$where" = "/usr/share/man/man1/$page.1.gz" ] &&
    pass "man -w $page: $where" || fail "man -w $page: $where"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "man $page renders without warnings" || fail "man $page: $warnings"
done
complete_line() {
  # complete_line PROGRAM WORD...: the completions bash offers for the last word.
  bash -c '
    source /usr/share/bash-completion/bash_completion
    program=$1; shift
    source /usr/share/bash-completion/completions/$program
    COMP_WORDS=("$program" "$@"); COMP_CWORD=$#
    COMP_LINE="$program $*"; COMP_POINT=${#COMP_LINE}
    func=$(complete -p "$program" | sed -E "s/.*-F ([^ ]+).*/\1/")
    "$func" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$@"
}
check_completion() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@" | sort | tr '\n' ' ')
  [ "$got" = "$want " ] && pass "bash completes '$*' to $want" || fail "bash completes '$*' to '$got', not '$want'"
}
check_completion "--preset" orvane-encode --pre
check_completion "extreme" orvane-encode --preset ex
check_completion "track" orvane-encode --replaygain t
check_completion "set show strip sync" orvane-tags s
for f in /usr/share/zsh/vendor-completions/_orvane-encode /usr/share/zsh/vendor-completions/_orvane-tags; do
  if ! command -v zsh >/dev/null; then
    echo "note: no zsh here; $f not parsed"
  elif zsh -n "$f"; then
    pass "zsh parses $f"
  else
    fail "zsh cannot parse $f"
  fi
done

echo "== dpkg -r"
if dpkg_waiting -r "$name"; then
  installed=0
  pass "dpkg -r $name"
else
  sed 's/^/  /' "$work/dpkg.log"
  fail "dpkg -r"
fi
left=()
while IFS= read -r path; do
  # Folders that other packages share (/usr/bin, /usr/share/man/man1) stay.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */orvane || $path == */doc/$name ]]; }; then
    left+=("$path")
  fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] && pass "nothing of the $(wc -l <"$work/files") listed paths is left" ||
  fail "left behind: ${left[*]}"
state=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
[[ -z $state || $state == *not-installed* ]] && pass "dpkg knows no $name any more" ||
  fail "dpkg still records $name: $state"

echo
if [ "$failures" -eq 0 ]; then
  echo "deb_install_test: all passed"
else
  echo "deb_install_test: $failures failed"
  exit 1
fi
