#!/usr/bin/env bash
# Runs every fuzz target for a while and prints what each did: executions,
# their rate, the coverage (edges) and features reached, the corpus size and
# whether it found anything.
#
#   scripts/fuzz.sh [--no-build] [SECONDS] [TARGET...]   (600 seconds, every target)
#
# Builds the linux-fuzz preset (clang, libFuzzer, ASan and UBSan) first,
# unless --no-build says the built targets are to be run as they are. Each
# target starts from its committed corpus in fuzz/corpus/<target>/ and grows a
# scratch copy in build/fuzz-runs/<target>/, so the committed corpus changes
# only by hand. What a target finds lands in build/fuzz-runs/<target>-crash-*:
# make it a named regression test and add the input to the committed corpus.
# The table also goes to build/fuzz-runs/summary.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

if [ "$build" -eq 1 ]; then
  step fuzz-build.log "configuring the fuzz build" cmake --preset linux-fuzz
  step fuzz-build.log "building the fuzz targets" cmake --build --preset linux-fuzz -j"$(nproc)"
fi

runs=build/fuzz-runs
mkdir -p "$runs"
summary=$runs/summary.md
{
  echo "| target | seconds | executions | exec/s | coverage (edges) | features | corpus | found |"
  echo "|---|---|---|---|---|---|---|---|"
} >"$summary"

for target in "${targets[@]}"; do
  program=build/linux-fuzz/test-bin/fuzz_$target
  [ -x "$program" ] || { echo "fuzz: no target '$target'" >&2; exit 2; }
  scratch=$runs/$target
  mkdir -p "$scratch"
  log=$runs/$target.log
  printf 'fuzzing %s for %s s... ' "$target" "$seconds"
  status=0
  "$program" -max_total_time="$seconds" -dict=fuzz/tags.dict -print_final_stats=1 \
    -artifact_prefix="$runs/$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  # The last status line: "#N  DONE  cov: C ft: F corp: K/..b ... exec/s: R ...".
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -n 1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log" | tail -n 1)
  coverage=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corpus=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  found=none
  if [ "$status" -ne 0 ]; then
    found="yes: $(ls "$runs/$target-"* 2>/dev/null | head -n 1)"
  fi
  echo "${executions:-?} executions, coverage ${coverage:-?}, found: $found"
  echo "| $target | $seconds | ${executions:-?} | ${rate:-?} | ${coverage:-?} | ${features:-?} | ${corpus:-?} | $found |" >>"$summary"
done
echo
cat "$summary"
