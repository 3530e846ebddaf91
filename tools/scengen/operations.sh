#!/bin/sh
# Each shipped operation is played to its end by the computer on both sides
# over three seeds: every battle but the last hands over to the next, the
# last ends the operation with a victory level, and the three seeds do not
# all give the same side the win.
# Usage: operations.sh BATTLERUN WORKDIR OPERATION...
set -eu
run=$(realpath "$1")
work=$2
shift 2
mkdir -p "$work"
status=0
for operation in "$@"; do
    operation=$(realpath "$operation")
    name=$(basename "$operation" .vhy)
    levels=""
    for seed in 1 2 3; do
        out="$work/$name-$seed"
        # The game's autosave between battles lands in the work folder.
        if ! (cd "$work" && "$run" "$operation" --seed "$seed" --computer both) > "$out"; then
            echo "$name seed $seed: the run failed"; tail -n 5 "$out"; status=1; continue
        fi
        battles=$(grep -c '^battle ' "$out" || true)
        last=$(grep '^battle ' "$out" | tail -n 1)
        if ! grep '^battle ' "$out" | head -n $((battles - 1)) | grep -Eq ' next [0-9a-f]{64}$' && [ "$battles" -gt 1 ]; then
            echo "$name seed $seed: a battle did not hand over to the next"; status=1
        fi
        if ! echo "$last" | grep -Eq ' end -?[0-4]$'; then
            echo "$name seed $seed: the operation did not end"; tail -n 3 "$out"; status=1; continue
        fi
        [ "$(grep -c ' end$' "$out")" -eq "$battles" ] || { echo "$name seed $seed: a battle did not end"; status=1; }
        level=${last##* }
        echo "$name seed $seed: $battles battles, victory level $level"
        levels="$levels $level"
    done
    # Not one-sided: some seed does not give the side that won another seed the win too.
    echo "$levels" | awk -v name="$name" '{ w = 0; a = 0; for (i = 1; i <= NF; ++i) { if ($i < 0) ++w; if ($i > 0) ++a }
        if (w == NF || a == NF) { print name ": every seed gives the same side the win"; exit 1 } }' || status=1
done
exit $status
