#!/usr/bin/env bash
# The README's install step as a new user takes it: in a fresh clone, the
# main job (scripts/run.sh) and nothing else, then the README's own
# `cmake --install build/release --prefix ...` line into an empty prefix.
# The install must succeed and bring everything: both programs, the plug-in
# and its encoder library, the man pages (which render), the completions,
# the copyright file with the MIT licence; and the installed program finds
# its plug-in and encodes.
#
# usage: readme_install_test.sh [REPOSITORY]   (default: this clone; its
#                                              committed state is cloned)
# The compilers go through ccache when it is installed, so that a second run
# compiles little.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
repo=${1:-$here}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-readme-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$repo" "$work/clone"
cd "$work/clone"

# The two lines as the README has them: the main job's command, and the
# install line, whose prefix becomes an empty folder of ours.
main_job=$(sed -n 's/^\(scripts\/run\.sh\)\( .*\)\{0,1\}$/\1/p' README.md | head -n 1)
install_line=$(grep -o 'cmake --install build/release --prefix [^` ]*' README.md | head -n 1)
[ "$main_job" = scripts/run.sh ] || { echo "FAIL: the README names no scripts/run.sh line"; exit 1; }
[ -n "$install_line" ] || { echo "FAIL: the README has no 'cmake --install build/release --prefix' line"; exit 1; }
prefix=$work/prefix
install_command=${install_line% *}" $prefix"
echo "the README's lines: '$main_job', then '$install_line' (into $prefix)"

if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$work/clone CCACHE_NOHASHDIR=1
fi
if ! $main_job >"$work/run.log" 2>&1; then
  tail -n 30 "$work/run.log"
  echo "FAIL: $main_job"
  exit 1
fi
pass "$main_job"
if $install_command >"$work/install.log" 2>&1; then
  pass "$install_line"
else
  sed 's/^/  /' "$work/install.log"
  fail "$install_line"
fi
if grep -q '^-- Not installing' "$work/install.log"; then
  fail "the install left out: $(grep '^-- Not installing' "$work/install.log")"
fi

for f in bin/orvane-encode bin/orvane-tags lib/orvane/orvane_mp3.so lib/orvane/liblame_enc.so \
  share/man/man1/orvane-encode.1.gz share/man/man1/orvane-tags.1.gz share/doc/orvane-mp3/copyright \
  share/doc/orvane-mp3/changelog.gz share/bash-completion/completions/orvane-encode; do
  [ -f "$prefix/$f" ] && pass "installed $f" || fail "no $f in the prefix"
done
for page in orvane-encode orvane-tags; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) &&
    [ -z "$warnings" ] && pass "man -l $page.1.gz renders" || fail "man $page: $warnings"
done
if grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
  "$prefix/share/doc/orvane-mp3/copyright"; then
  pass "the copyright file states the MIT licence"
else
  fail "the copyright file lacks the MIT licence"
fi

version=$("$prefix/bin/orvane-encode" --version 2>&1) || fail "installed orvane-encode --version: status $?"
if grep -qxF "plug-in: orvane_mp3 $(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt) ($prefix/lib/orvane/orvane_mp3.so)" <<<"$version" &&
  grep -q '^encoder library: LAME ' <<<"$version" && tail -n 1 <<<"$version" | grep -q 'MIT licence'; then
  pass "the installed orvane-encode finds its plug-in and encoder library"
else
  fail "installed orvane-encode --version: $version"
fi
cp samples/sample.wav "$work/song.wav"
if XDG_CONFIG_HOME=$work/config "$prefix/bin/orvane-encode" -q --title "Installed" "$work/song.wav" &&
  "$prefix/bin/orvane-tags" show "$work/song.mp3" | grep -q '"Title" = "Installed"'; then
  pass "the installed programs encode and tag"
else
  fail "the installed programs did not encode and tag"
fi

echo
if [ "$failures" -eq 0 ]; then
  echo "readme_install_test: all passed"
else
  echo "readme_install_test: $failures failed"
  exit 1
fi
