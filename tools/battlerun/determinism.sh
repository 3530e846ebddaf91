#!/bin/sh
# The same file and seed give the same digests twice, and again when the
# game is saved after a middle turn and read back.
# Usage: determinism.sh BATTLERUN FIXTURE WORKDIR
set -eu
run=$1
fixture=$2
work=$3
mkdir -p "$work"
digests() { sed -n 's/^turn \([0-9]*\) digest \([0-9a-f]*\) .*/\1 \2/p'; }

"$run" "$fixture" --turns 4 --seed 7 | digests > "$work/first"
"$run" "$fixture" --turns 4 --seed 7 | digests > "$work/second"
"$run" "$fixture" --turns 4 --seed 7 --save-after 2 "$work/saved.vhx" | digests > "$work/saved"
[ "$(wc -l < "$work/first")" -eq 4 ] || { echo "expected 4 turns"; cat "$work/first"; exit 1; }
cmp "$work/first" "$work/second" || { echo "two runs differ"; diff "$work/first" "$work/second"; exit 1; }
# A game saved after a middle turn and read back plays on as the straight
# run, and so does a fresh process reading the saved file.
cmp "$work/first" "$work/saved" || { echo "the run through a save differs"; diff "$work/first" "$work/saved"; exit 1; }
"$run" "$work/saved.vhx" --turns 2 --seed 7 | digests > "$work/resumed"
tail -n 2 "$work/first" | cmp - "$work/resumed" || { echo "the run from the saved file differs"; diff "$work/first" "$work/resumed"; exit 1; }
# Another seed is another battle only when something drew from it; the line
# format stays.
"$run" "$fixture" --turns 1 --seed 8 | grep -Eq '^turn 1 digest [0-9a-f]{64} ms [0-9.]+' || { echo "bad line"; exit 1; }
# Turns are GO and the end of the turn: past its last turn the battle ends,
# and the run stops with it.
"$run" "$fixture" --turns 40 --seed 7 > "$work/long"
tail -n 1 "$work/long" | grep -Eq '^turn [0-9]+ digest [0-9a-f]{64} ms [0-9.]+ events [0-9]+ end$' || { echo "no end"; tail -n 2 "$work/long"; exit 1; }
[ "$(wc -l < "$work/long")" -lt 40 ] || { echo "turns after the end"; exit 1; }
head -n 4 "$work/long" | digests | cmp - "$work/first" || { echo "a longer run differs"; exit 1; }
# A file that is not a game is refused with a message and status 1.
echo "not a game" > "$work/bad.vhx"
if "$run" "$work/bad.vhx" 2> "$work/err"; then echo "a bad file was accepted"; exit 1; fi
grep -q "cannot load .*bad.vhx as a battle: packed data cut short" "$work/err"
echo ok
