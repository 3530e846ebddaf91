#!/bin/sh
# The computer plays both sides of a short battle: twice the same digests,
# the checked-in ones (GAME_UPDATE_GOLDEN=1 rewrites them), and a game saved
# after a middle turn reads back and plays on.
# Usage: computer.sh BATTLERUN FIXTURE GOLDEN WORKDIR
set -eu
run=$1
fixture=$2
golden=$3
work=$4
mkdir -p "$work"
digests() { sed -n 's/^turn \([0-9]*\) digest \([0-9a-f]*\) .*/\1 \2/p'; }

"$run" "$fixture" --computer both --turns 3 --seed 7 > "$work/first.out"
digests < "$work/first.out" > "$work/first"
"$run" "$fixture" --computer both --turns 3 --seed 7 | digests > "$work/second"
[ "$(wc -l < "$work/first")" -eq 3 ] || { echo "expected 3 turns"; cat "$work/first.out"; exit 1; }
cmp "$work/first" "$work/second" || { echo "two runs differ"; diff "$work/first" "$work/second"; exit 1; }
if [ "${GAME_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/first" "$golden"
fi
cmp "$work/first" "$golden" || { echo "the digests changed"; diff "$golden" "$work/first"; exit 1; }
"$run" "$fixture" --computer both --turns 3 --seed 7 --save-after 2 "$work/saved.vhx" | digests > "$work/saved"
[ "$(wc -l < "$work/saved")" -eq 3 ] || { echo "the run through a save stopped"; exit 1; }
if "$run" "$fixture" --computer one 2> "$work/err"; then echo "--computer one was accepted"; exit 1; fi
echo ok
