#!/bin/sh
# An operation file is played to its end, battle after battle, and the same
# seed gives the same turns and the same battle lines twice.
# Usage: operation.sh BATTLERUN FIXTURE WORKDIR [BATTLES]
set -eu
run=$1
fixture=$2
work=$3
battles=${4:-3}
mkdir -p "$work"
# Turn lines without their time, and the battle lines.
lines() { sed -e 's/ ms [0-9.]* / /'; }

"$run" "$fixture" --seed 5 --computer both | lines > "$work/first"
"$run" "$fixture" --seed 5 --computer both | lines > "$work/second"
cmp "$work/first" "$work/second" || { echo "two runs differ"; diff "$work/first" "$work/second"; exit 1; }
[ "$(grep -c '^battle ' "$work/first")" -eq "$battles" ] || { echo "expected $battles battles"; cat "$work/first"; exit 1; }
# Each battle but the last hands over to the next one; the last ends the
# operation with its victory level.
pattern='^battle [0-9]+ front -?[0-9]+ ground [0-9] weather [0-5] tallies( -?[0-9]+){8} /( -?[0-9]+){8} operation [0-9a-f]{64}'
grep '^battle ' "$work/first" | head -n $((battles - 1)) | grep -Evq "$pattern next [0-9a-f]{64}$" &&
    { echo "a bad battle line"; cat "$work/first"; exit 1; }
grep '^battle ' "$work/first" | tail -n 1 | grep -Eq "$pattern end -?[0-4]$" || { echo "no end"; cat "$work/first"; exit 1; }
# The battles are numbered from 1, and every battle ends with its last turn.
grep '^battle ' "$work/first" | awk -v n="$battles" '{ if ($2 != NR) exit 1 } END { if (NR != n) exit 1 }' ||
    { echo "battles out of order"; exit 1; }
[ "$(grep -c ' end$' "$work/first")" -eq "$battles" ] || { echo "a battle did not end"; cat "$work/first"; exit 1; }
# Another seed plays another operation.
"$run" "$fixture" --seed 6 --computer both | lines > "$work/other"
cmp -s "$work/first" "$work/other" && { echo "the seed changed nothing"; exit 1; }
echo ok
