#!/usr/bin/env bash
# A new player's first start on a loaded machine: the game binary shares one
# processor with a busy loop on a virtual X display. Its display test must
# come up and wait for the player, who clicks ACCEPTER once it shows: the
# game must go on to its main menu, and the preferences written at exit must
# remember the 1024 by 768 display the test offered first.
# Usage: game_first_start_loaded_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW WORK-FOLDER
set -euo pipefail
game=$1
close_window=$2
click_window=$3
work=$4
title="Varnholt: Tollmere"

if [ "${5:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
prefs="$work/$prefs_name"
pid=

# The first processor this script may run on; the load and the game share it.
core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
taskset -c "$core" bash -c 'while :; do :; done' &
busy=$!
trap 'kill "$busy" 2>/dev/null || true' EXIT

taskset -c "$core" "$work/game" &
pid=$!
"$close_window" "$title" 60 --wait || fail "the game never showed its window"

# The test's white box, inside its top left corner on a 1024 by 768 screen,
# and the black around it, from one look at the screen. On a loaded machine
# each look takes seconds, as a player's reading would.
test_shown() {
  screen
  [ "$(convert "xwd:$work/screen.xwd" -format '%[hex:p{260,305}] %[hex:p{5,5}]' info:)" = "FFFFFF 000000" ]
}
shown=
for _ in $(seq 120); do
  test_shown && shown=1 && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its display test showed"
  sleep 0.3
done
[ -n "$shown" ] || fail "no display test on the first start"
"$click_window" "$title" 10 512 421 || fail "the click could not be sent"

# The main menu, once its editor button is drawn.
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || fail "the game ended after its display test was accepted"
  [ "$(pixel 701 610)" != "#000000" ] && break
  sleep 0.5
done
[ "$(pixel 701 610)" != "#000000" ] || fail "no main menu after the display test was accepted"

"$close_window" "$title" 10 || fail "the close request could not be sent"
expect_game_end "the close request"
[ -f "$prefs" ] || fail "no preferences file was written"
record=$(od -An -v -tx1 -j1 -N64 "$prefs" | tr -d ' \n')
[ "$record" = "$(accepted_display_record)" ] || fail "the record does not remember the display first offered: $record"
rm -rf "$work"
