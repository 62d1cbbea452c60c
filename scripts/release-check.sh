#!/usr/bin/env bash
# What a release needs beyond the test command, too slow for every test run:
#
#   1. Reproducible packages: two fresh clones of the commit, in folders of
#      different names and depths, each run scripts/package.sh; their dist/
#      must hold the same bytes (the .deb, the zips, the source archive,
#      SHA256SUMS). Where they differ, diffoscope shows how.
#   2. The README's install step as a new user takes it: in a fresh clone,
#      the main job (scripts/run.sh), then the README's cmake --install line
#      (tests/packaging/readme_install_test.sh --clone).
#
# usage: release-check.sh [KIND...]   (package.sh's kinds: deb win32 win64;
#                                     default all three)
# Runs as root the first time (scripts/setup.sh release); about twice a full
# scripts/package.sh run (the second compiles everything). The clones
# are of the committed state; their folders are removed at the end, and kept
# under build/release-check/ when the packages differ.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh
scripts/setup.sh release

commit=$(git rev-parse --verify HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "release-check: note: the tree has changes that are not committed; the clones are of ${commit:0:12}" >&2
work=$root/build/release-check
rm -rf "$work"
mkdir -p "$work"
# Two places that share no prefix beyond build/release-check/, of different
# lengths, so that a folder name left in a binary shows as a difference.
clones=("$work/a" "$work/second-clone/in/a/deeper/folder")
status=0

echo "== Reproducible packages (commit ${commit:0:12})"
recache=
for clone in "${clones[@]}"; do
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  # Each clone writes its own logs; the user's caches (~/.cache/orvane, ccache)
  # are shared, as between two releases on one machine. The second clone's
  # compilers run anew (CCACHE_RECACHE): otherwise its objects would be the
  # first's, taken from the cache, and a folder name that the compilers
  # write would never show.
  if ! step "release-check-package-$(basename "$clone").log" "scripts/package.sh $* in ${clone#"$root"/}" \
    env ORVANE_LOG_DIR="$clone/build" ${recache:+CCACHE_RECACHE=1} "$clone/scripts/package.sh" "$@"; then
    status=1
  fi
  recache=1
done
a=${clones[0]}/dist
b=${clones[1]}/dist
if [ "$status" -eq 0 ]; then
  echo "the two dist/ folders:"
  (cd "$a" && LC_ALL=C ls) | while read -r name; do
    if cmp -s "$a/$name" "$b/$name"; then
      echo "  same: $name ($(stat -c %s "$a/$name") bytes, SHA-256 $(sha256sum "$a/$name" | cut -c1-16)...)"
    else
      echo "  DIFFERENT: $name"
    fi
  done
  if diff -r "$a" "$b" >/dev/null; then
    echo "reproducible: the two runs gave the same bytes"
  else
    status=1
    echo "release-check: the packages differ; diffoscope (report in ${work#"$root"/}/diffoscope.txt):"
    diffoscope --text "$work/diffoscope.txt" --exclude-directory-metadata=yes "$a" "$b" >/dev/null || true
    head -n 200 "$work/diffoscope.txt" | sed 's/^/  /'
  fi
fi

echo
echo "== The README's install step in a fresh clone"
step release-check-readme.log "scripts/run.sh, then the README's cmake --install line" \
  tests/packaging/readme_install_test.sh --clone "$root" || status=1

if [ "$status" -eq 0 ]; then
  rm -rf "$work"
  echo
  echo "release-check: all passed"
else
  echo
  echo "release-check: failed (the clones are kept in ${work#"$root"/})"
  exit 1
fi
