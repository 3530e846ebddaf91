#!/usr/bin/env bash
# The longer fuzz run, not part of CI: every target (or those named) at once,
# at the lowest priority, for the given minutes, each from its seed corpus
# with the input size its real inputs need. Needs the fuzz build of
# scripts/test.sh in build/fuzz. Prints each target's inputs, inputs per
# second, coverage and largest input; new inputs and any crash stay under
# build/fuzz/long/NAME.
# Seeds too large for CI's budget live in tests/fuzz/corpus_long/NAME.
# Usage: scripts/fuzz-long.sh MINUTES [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:?minutes}
shift
root=$PWD
build=$root/build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t" | sed 's/^fuzz_//')")
  done
fi
pids=()
for t in "${targets[@]}"; do
  work=$build/long/$t
  mkdir -p "$work/corpus" "$work/crashes"
  max_len=65536
  [ -f tests/fuzz/$t.max_len ] && max_len=$(head -n 1 tests/fuzz/$t.max_len)
  # The seeds too large for CI's budget join the target's own.
  corpus=
  for dir in tests/fuzz/corpus/$t tests/fuzz/corpus_long/$t; do
    [ -d "$dir" ] && corpus="$corpus $root/$dir"
  done
  (cd "$work" && nice -n 19 "$build/tests/fuzz/fuzz_$t" -max_total_time=$((minutes * 60)) -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" corpus $corpus >log 2>&1) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do
  wait "$p" || status=1
done
for t in "${targets[@]}"; do
  log=$build/long/$t/log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  largest=$(find "$build/long/$t/corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  # Inputs slower than ten seconds are kept too, but are no failure.
  crashes=$(find "$build/long/$t/crashes" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$build/long/$t/crashes" -type f -name 'slow-unit-*' | wc -l)
  echo "$t: ${runs:-?} inputs, $(( ${runs:-0} / (minutes * 60) ))/s, ${cov:-cov: ?}, largest ${largest:-0} bytes, $crashes failures, $slow slow inputs"
done
exit $status
