#!/usr/bin/env bash
# Launch-to-menu time of the game under Xvfb: a program folder of its own
# whose preferences remember the display (so the menu comes without the
# display test), then RUNS starts, each timed from the launch to the window
# and to its first picture. The processor-speed measurement the game makes
# on purpose at every start (about 100 ms) is part of the figure.
# Usage: bench/startup.sh BUILD-FOLDER [RUNS]   (a Release build with GAME_BENCH=ON)
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-10}
title="Varnholt: Tollmere"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${3:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
. "$here/../tests/e2e/e2e_helpers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_program_folder "$build/game/varnholt" "$work/game"
write_accepted_prefs "$work/game/$prefs_name"

watch="$build/bench/bench_startup_watch"
# One start first: the folders it makes and the files it reads are then in
# place and cached for the timed ones.
"$watch" "$title" "$work/game/game" >/dev/null
times=()
for _ in $(seq "$runs"); do
  line=$("$watch" "$title" "$work/game/game")
  echo "$line"
  times+=("$(echo "$line" | awk '{print $5}')")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "launch to menu: best %.1f ms, median %.1f ms over %d starts\n", a[1], a[int((NR+1)/2)], NR}'
