#!/bin/sh
# The computer plays both sides of a short battle: twice the same digests,
# the checked-in ones (GAME_UPDATE_GOLDEN=1 rewrites them), and a game saved
# after any of the first three turns reads back and plays on to the end as
# the game kept in memory, in the same process and in a fresh one; the saved
# game saves again to the same bytes. Printing the plans changes nothing,
# and shows both sides' deployment and every turn's plans.
# Usage: computer.sh BATTLERUN FIXTURE GOLDEN WORKDIR FILETOOL
set -eu
run=$1
fixture=$2
golden=$3
work=$4
filetool=$5
mkdir -p "$work"
digests() { sed -n 's/^turn \([0-9]*\) digest \([0-9a-f]*\) .*/\1 \2/p'; }

turns=5
"$run" "$fixture" --computer both --turns $turns --seed 7 > "$work/first.out"
digests < "$work/first.out" > "$work/first"
"$run" "$fixture" --computer both --turns $turns --seed 7 --plans > "$work/second.out"
digests < "$work/second.out" > "$work/second"
[ "$(wc -l < "$work/first")" -eq $turns ] || { echo "expected $turns turns"; cat "$work/first.out"; exit 1; }
tail -n 1 "$work/first.out" | grep -q ' end$' || { echo "the battle did not end with its last turn"; exit 1; }
cmp "$work/first" "$work/second" || { echo "two runs differ"; diff "$work/first" "$work/second"; exit 1; }
grep -E '^(plan side|turn )' "$work/second.out" | sed 's/^\(turn [0-9]*\) .*/\1/' > "$work/plans"
{
    printf '%s\n' "plan side 0 turn 1 deployment" "plan side 1 turn 1 deployment"
    for t in $(seq $turns); do printf '%s\n' "plan side 0 turn $t" "plan side 1 turn $t" "turn $t"; done
} | cmp - "$work/plans" || { echo "the plans do not come before each turn"; cat "$work/plans"; exit 1; }
grep -Eq '^  group [0-9]+ mode [0-9]+ units( [0-9]+)+$' "$work/second.out" || { echo "no group printed"; exit 1; }
grep -Eq '^  unit [0-9]+ move kind -?[0-9]+ to ' "$work/second.out" || { echo "no order printed"; exit 1; }
if [ "${GAME_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/first" "$golden"
fi
cmp "$work/first" "$golden" || { echo "the digests changed"; diff "$golden" "$work/first"; exit 1; }
# A game saved after turn 1, 2 or 3 and read back plays on as the game kept
# in memory; so does a fresh process reading the game saved after turn 3.
for k in 1 2 3; do
    "$run" "$fixture" --computer both --turns $turns --seed 7 --save-after $k "$work/saved$k.vhx" | digests > "$work/saved"
    cmp "$work/first" "$work/saved" || { echo "the run through a save after turn $k differs"; diff "$work/first" "$work/saved"; exit 1; }
done
"$run" "$work/saved3.vhx" --computer both --turns $turns --seed 7 | digests > "$work/resumed"
tail -n $((turns - 3)) "$work/first" | cmp - "$work/resumed" || { echo "the game saved after turn 3 plays on otherwise"; diff "$work/first" "$work/resumed"; exit 1; }
cp "$work/saved2.vhx" "$work/saved.vhx"
# Read back, a battle under way has both password-set bytes (the second and
# third from the end) set, whatever the file held; nothing else may change.
"$run" "$work/saved.vhx" --resave "$work/again.vhx"
"$filetool" unpack --plain-header "$work/saved.vhx" "$work/saved.raw"
"$filetool" unpack --plain-header "$work/again.vhx" "$work/again.raw"
size=$(wc -c < "$work/saved.raw")
[ "$size" -eq "$(wc -c < "$work/again.raw")" ] || { echo "the saved game saves again to another size"; exit 1; }
cmp -l "$work/saved.raw" "$work/again.raw" > "$work/changed" || true
awk -v n="$size" '$1 < n - 2 || $1 == n { print "byte " $1 " changed on saving again"; bad = 1 } END { exit bad }' "$work/changed"
"$run" "$work/again.vhx" --resave "$work/third.vhx"
cmp "$work/again.vhx" "$work/third.vhx" || { echo "the saved game does not save again to the same bytes"; exit 1; }
if "$run" "$fixture" --computer one 2> "$work/err"; then echo "--computer one was accepted"; exit 1; fi
echo ok
