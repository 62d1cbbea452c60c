#!/bin/sh
# The Linux module exports the six functions of the player's interface and
# nothing else: every other symbol, also of the static libraries, stays local.
set -eu
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
want="Close Configure Open OpenEx QueryEncoder Write "
if [ "$got" != "$want" ]; then
  echo "exports: $got"
  echo "wanted:  $want"
  exit 1
fi
echo "exports: $got"
