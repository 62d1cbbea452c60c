#!/usr/bin/env bash
# Runs every fuzz target for a while from its committed corpus and says what
# each did: executions, their rate, the coverage (edges) and features reached,
# the corpus size and whether it found anything.
#
#   scripts/fuzz.sh [--no-build] [--check] [--jobs N] [--timeout S] [SECONDS] [TARGET...]
#
# 600 seconds and every target unless told; --jobs N runs N targets at once
# (one at a time unless told), for long runs on a machine with cores to spare.
# --timeout S: an input that runs longer than S seconds is a hang (20 unless
# told). libFuzzer times it by the wall clock, so on a machine busy with
# other work a starved run needs more.
#
# Builds the targets with the linux-fuzz preset (clang, libFuzzer, ASan and
# UBSan) first, unless --no-build says the built targets are to be run as they
# are. Each target starts from fuzz/corpus/<target>/ and grows a fresh scratch
# folder, build/fuzz-runs/<target>/. Afterwards libFuzzer's merge moves into
# the committed corpus the scratch inputs that reach what the corpus does not,
# and the target's line in fuzz/results.md is replaced by this run's; commit
# both. With --check (the test command's use) the committed corpus and
# fuzz/results.md stay as they are.
#
# What a target finds lands in build/fuzz-runs/<target>-crash-* (or -timeout-,
# -oom-, -leak-): mend the fault, make it a named regression test where the
# product was wrong, and add the input to the committed corpus. The table also
# goes to build/fuzz-runs/summary.md. Exit status 1 when any target found
# something or could not be run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build=1
merge=1
jobs=1
# A hang is a finding too; no input of these formats needs this long.
timeout=20
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0 ;;
    --check) merge=0 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --timeout) timeout=${2:?--timeout needs a number of seconds}; shift ;;
    *) break ;;
  esac
  shift
done
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

if [ "$build" -eq 1 ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  step fuzz-build.log "configuring the fuzz build" cmake --preset linux-fuzz "${launcher[@]}"
  step fuzz-build.log "building the fuzz targets" \
    cmake --build --preset linux-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
fi

runs=build/fuzz-runs
mkdir -p "$runs"
summary=$runs/summary.md
columns="| target | date (UTC) | commit | seconds | executions | exec/s | coverage (edges) | features | corpus files | found |"
rule="|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n%s\n' "$columns" "$rule" >"$summary"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo '?')
status=0

# fuzz_one TARGET: runs one target, merges what it found, writes its lines.
fuzz_one() {
  local target=$1 program corpus scratch log last executions rate coverage
  local features files found artifact before line results
  program=build/linux-fuzz/test-bin/fuzz_$target
  corpus=fuzz/corpus/$target
  if [ ! -x "$program" ] || [ ! -d "$corpus" ]; then
    echo "fuzz: no target '$target'" >&2
    return 1
  fi
  scratch=$runs/$target
  rm -rf "$scratch"
  mkdir -p "$scratch"
  log=$runs/$target.log
  local run=0 status=0
  "$program" -max_total_time="$seconds" -timeout="$timeout" -dict=fuzz/tags.dict \
    -print_final_stats=1 -artifact_prefix="$runs/$target-" "$scratch" "$corpus" >"$log" 2>&1 || run=$?
  # The last status line: "#N  DONE  cov: C ft: F corp: K/..b ... exec/s: R ...".
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -n 1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log" | tail -n 1)
  coverage=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  files=$(find "$corpus" -type f | wc -l)
  found=none
  if [ "$run" -ne 0 ]; then
    status=1
    artifact=$(ls -t "$runs/$target-"* 2>/dev/null | head -n 1 || true)
    found="yes: ${artifact:-no input written, see $log}"
  elif [ "$merge" -eq 1 ]; then
    before=$files
    if "$program" -merge=1 -timeout="$timeout" "$corpus" "$scratch" >>"$log" 2>&1; then
      files="$before → $(find "$corpus" -type f | wc -l)"
    else
      status=1
      found="merge failed, see $log"
    fi
  fi
  echo "$target: ${executions:-?} executions, coverage ${coverage:-?}, found: $found"
  line="| $target | $(date -u '+%Y-%m-%d %H:%M') | $commit | $seconds | ${executions:-?} | ${rate:-?} | ${coverage:-?} | ${features:-?} | $files | $found |"
  # Targets run side by side share the two tables: one writer at a time.
  exec 9>>"$runs/.tables.lock"
  flock 9
  echo "$line" >>"$summary"
  if [ "$merge" -eq 1 ]; then
    # One line per target, the other targets' lines as they were.
    results=fuzz/results.md
    {
      echo "# Fuzzing runs"
      echo
      echo "The last run of each target by scripts/fuzz.sh: from its corpus in fuzz/corpus/,"
      echo "what it found merged back into it. Coverage counts the edges reached."
      echo
      echo "$columns"
      echo "$rule"
      { [ -f "$results" ] && awk -F' *[|] *' -v t="$target" \
          '/^[|] [a-z0-9_]+ [|] [0-9]/ && $2 != t' "$results"
        echo "$line"; } | sort
    } >"$results.new"
    mv "$results.new" "$results"
  fi
  flock -u 9
  return "$status"
}

echo "fuzzing ${targets[*]} for $seconds s each, $jobs at a time..."
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do sleep 1; done
  fuzz_one "$target" &
  pids+=($!)
done
# The shell keeps each finished run's status for its own wait.
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
echo
cat "$summary"
exit "$status"
