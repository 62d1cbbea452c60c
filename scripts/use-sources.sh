#!/usr/bin/env bash
# Unpacks Debian source packages where scripts/build-lame-dll.sh and
# scripts/build-win-libs.sh look for their sources, so that they build from
# these (changed, perhaps) rather than fetch them: lame into .cache/lame/src/,
# every other package into .cache/winlibs/src/PACKAGE/ with the name of its
# tree in .tree. Each package's files are checked against its .dsc first.
#
# usage: use-sources.sh DIR    (DIR/PACKAGE/PACKAGE_VERSION.dsc and its files:
#                               the source archive's debian-sources/)
#
# Replaces what those folders held. The builds' own results stay; remove
# .cache/lame/<arch>, .cache/lame/build-<arch> and .cache/winlibs/<arch>
# (or start from a fresh tree) so that the scripts build again.
set -euo pipefail
from=$(cd "${1:?usage: $0 DIR}" && pwd)
cd "$(dirname "$0")/.."
root=$PWD
command -v dpkg-source >/dev/null || { echo "use-sources: dpkg-source not found (package dpkg-dev)" >&2; exit 1; }

found=0
for dsc in "$from"/*/*.dsc; do
  [ -f "$dsc" ] || continue
  package=$(sed -n 's/^Source: *//p' "$dsc")
  [ -n "$package" ] || { echo "use-sources: $dsc names no source package" >&2; exit 1; }
  # Every file the .dsc lists, checked. Only an upstream signature or
  # Debian's changes may lack (REBUILD.txt names them): without the
  # changes the upstream tarball is unpacked as it is, as the build did.
  complete=1 orig= without_debian=
  while read -r sum _ name; do
    if [ -f "$(dirname "$dsc")/$name" ]; then
      (cd "$(dirname "$dsc")" && echo "$sum  $name" | sha256sum --check --quiet -) ||
        { echo "use-sources: $name does not match $dsc" >&2; exit 1; }
      [[ $name != *.orig.tar.* ]] || orig=$name
    elif [[ $name == *.asc ]]; then
      complete=0
    elif [[ $name == *.debian.tar.* ]]; then
      without_debian=$name
    else
      echo "use-sources: $dsc lists $name, which is not there" >&2
      exit 1
    fi
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
  check=()
  [ "$complete" -eq 1 ] || check=(--no-check)
  if [ "$package" = lame ]; then
    dest=$root/.cache/lame/src
  else
    dest=$root/.cache/winlibs/src/$package
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  cp "$(dirname "$dsc")"/* "$dest/"
  if [ -z "$without_debian" ]; then
    (cd "$dest" && dpkg-source "${check[@]}" -x "$(basename "$dsc")" >/dev/null)
  else
    [ -n "$orig" ] || { echo "use-sources: $dsc has neither $without_debian nor an upstream tarball" >&2; exit 1; }
    (cd "$dest" && tar -xf "$orig")
    echo "$package: without $without_debian, the upstream tarball as it is"
  fi
  tree=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 -type d | sort | head -n 1)
  [ -n "$tree" ] || { echo "use-sources: dpkg-source gave no tree for $package" >&2; exit 1; }
  [ "$package" = lame ] || echo "${tree#./}" >"$dest/.tree"
  echo "$package: ${dest#"$root"/}/${tree#./}"
  found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "use-sources: no .dsc file in $from/*/" >&2; exit 1; }
