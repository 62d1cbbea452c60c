#!/usr/bin/env bash
# The README's install step: its `cmake --install build/release --prefix ...`
# line, into an empty prefix, on a tree in which only the main job's build
# has run. The install must succeed and bring everything: both programs, the
# plug-in and its encoder library, the man pages (which render), the
# completion, the copyright file with the MIT licence, the changelog; and the
# installed program finds its plug-in, encodes and tags.
#
# usage: readme_install_test.sh TREE
#          TREE: a release-preset tree that scripts/lib.sh's main_job_build
#          (the build step of scripts/run.sh) has built and nothing else:
#          scripts/package.sh hands it its Debian tree at that point, so the
#          check compiles nothing of its own. The README's build/release
#          becomes TREE in the install line.
#        readme_install_test.sh --clone [REPOSITORY]
#          the README's two lines as a new user takes them: a fresh clone of
#          REPOSITORY's committed state (default: this clone), the main job
#          (scripts/run.sh), then the install line as written. A whole
#          Release build, through ccache when it is installed: for releases
#          (scripts/release-check.sh), not every test run.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
usage() { echo "usage: $0 TREE | --clone [REPOSITORY]" >&2; exit 2; }

[ $# -ge 1 ] || usage
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-readme-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The install line as the README has it.
readme_line() {
  grep -o 'cmake --install build/release --prefix [^` ]*' "$1/README.md" | head -n 1
}
prefix=$work/prefix

if [ "$1" = --clone ]; then
  repo=${2:-$here}
  git clone -q --no-hardlinks "$repo" "$work/clone"
  git -C "$work/clone" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
  source_dir=$work/clone
  cd "$source_dir"
  main_job=$(sed -n 's/^\(scripts\/run\.sh\)\( .*\)\{0,1\}$/\1/p' README.md | head -n 1)
  [ "$main_job" = scripts/run.sh ] || { echo "FAIL: the README names no scripts/run.sh line"; exit 1; }
  install_line=$(readme_line "$source_dir")
  [ -n "$install_line" ] || { echo "FAIL: the README has no 'cmake --install build/release --prefix' line"; exit 1; }
  install_command=(${install_line% *} "$prefix")
  if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$source_dir CCACHE_NOHASHDIR=1
  fi
  echo "the README's lines in a fresh clone: '$main_job', then '$install_line' (into $prefix)"
  if ! $main_job >"$work/run.log" 2>&1; then
    tail -n 30 "$work/run.log"
    echo "FAIL: $main_job"
    exit 1
  fi
  pass "$main_job"
else
  tree=$(cd "$1" && pwd)
  [ -f "$tree/CMakeCache.txt" ] || { echo "readme_install_test: $1 is not a configured tree" >&2; exit 2; }
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")
  install_line=$(readme_line "$source_dir")
  [ -n "$install_line" ] || { echo "FAIL: the README has no 'cmake --install build/release --prefix' line"; exit 1; }
  # The line's words, its build folder this tree's, its prefix ours.
  read -r -a install_command <<<"${install_line% *}"
  install_command[2]=$tree
  install_command+=("$prefix")
  echo "the README's install line on a tree built by the main job's build step alone: ${install_command[*]}"
fi

if "${install_command[@]}" >"$work/install.log" 2>&1; then
  pass "the README's '$install_line' as ${install_command[*]}"
else
  sed 's/^/  /' "$work/install.log"
  fail "the README's '$install_line' as ${install_command[*]}"
fi
if grep -q '^-- Not installing' "$work/install.log"; then
  fail "the install left out: $(grep '^-- Not installing' "$work/install.log")"
fi

# The plug-in's folder is lib/orvane or, in a tree configured for /usr,
# lib/<multiarch>/orvane.
plugin=$(find "$prefix/lib" -name orvane_mp3.so 2>/dev/null | head -n 1)
[ -n "$plugin" ] && pass "installed ${plugin#"$prefix"/}" || fail "no orvane_mp3.so under $prefix/lib"
[ -n "$plugin" ] && [ -f "$(dirname "$plugin")/liblame_enc.so" ] && pass "liblame_enc.so beside it" ||
  fail "no liblame_enc.so beside the plug-in"
for f in bin/orvane-encode bin/orvane-tags share/man/man1/orvane-encode.1.gz share/man/man1/orvane-tags.1.gz \
  share/doc/orvane-mp3/copyright share/doc/orvane-mp3/changelog.gz share/bash-completion/completions/orvane-encode; do
  [ -f "$prefix/$f" ] && pass "installed $f" || fail "no $f in the prefix"
done
for page in orvane-encode orvane-tags; do
  [ -f "$prefix/share/man/man1/$page.1.gz" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) &&
    [ -z "$warnings" ] && pass "man -l $page.1.gz renders" || fail "man $page: $warnings"
done
if grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
  "$prefix/share/doc/orvane-mp3/copyright" 2>/dev/null; then
  pass "the copyright file states the MIT licence"
else
  fail "the copyright file lacks the MIT licence"
fi

version=$("$prefix/bin/orvane-encode" --version 2>&1) || fail "installed orvane-encode --version: status $?"
project_version=$(sed -nE 's/^project\(orvane_mp3 VERSION ([0-9.]+) .*/\1/p' "$source_dir/CMakeLists.txt")
if grep -qxF "plug-in: orvane_mp3 $project_version ($plugin)" <<<"$version" &&
  grep -q '^encoder library: LAME ' <<<"$version" && tail -n 1 <<<"$version" | grep -q 'MIT licence'; then
  pass "the installed orvane-encode finds its plug-in and encoder library"
else
  fail "installed orvane-encode --version: $version"
fi
cp "$source_dir/samples/sample.wav" "$work/song.wav"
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
