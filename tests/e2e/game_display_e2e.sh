#!/usr/bin/env bash
# Starts the game binary twice on a virtual X display, from a program folder
# of its own. The first start must show the display test dialog; clicking
# ACCEPTER must confirm the 3D display, and the preferences written at exit
# must remember it. The second start must take the remembered display
# without asking.
# Usage: game_display_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW WORK-FOLDER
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

fail() {
  echo "$1"
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
  fi
  exit 1
}

# The colour of one screen pixel as RRGGBB.
pixel() {
  xwd -root -silent >"$work/screen.xwd"
  convert "xwd:$work/screen.xwd" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#' |
    tr 'a-f' 'A-F'
}

# On a 1024 by 768 screen the dialog's white box spans (252, 299) to
# (772, 469); its ACCEPTER button is centred on (512, 421).
box_x=260
box_y=305

start() {
  "$work/game" &
  pid=$!
  "$close_window" "$title" 30 --wait || fail "the game never showed its window"
}

stop() {
  "$close_window" "$title" 10 || fail "the close request could not be sent"
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the game did not end after the close request"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

# The display settings record: bytes 1 to 64 of the preferences file.
record_hex() { od -An -v -tx1 -j1 -N64 "$prefs" | tr -d ' \n'; }

# First start: the dialog, then its acceptance.
start
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
  [ "$(pixel $box_x $box_y)" = FFFFFF ] && break
  sleep 0.3
done
[ "$(pixel 5 5)" = 000000 ] || fail "the screen around the dialog is not black"
[ "$(pixel $box_x $box_y)" = FFFFFF ] || fail "no test dialog on the first start"
"$click_window" "$title" 10 512 421 || fail "the click could not be sent"
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || fail "the game ended after the dialog was accepted"
  [ "$(pixel $box_x $box_y)" != FFFFFF ] && break
  sleep 0.3
done
[ "$(pixel $box_x $box_y)" != FFFFFF ] || fail "the test dialog stayed after ACCEPTER"
# What the screen shows next is the game's; the record tells the answer.
stop

[ -f "$prefs" ] || fail "no preferences file was written"
record=$(record_hex)
# 3D remembered, the primary display, our 3D device, 1024 by 768 at the
# default refresh.
expected=$(accepted_display_record)
[ "$record" = "$expected" ] || fail "the record does not remember the display: $record"

# Second start: the game starts without an answer, which it shows by
# making its folders again; the display is the same.
rm -rf "$work/Scenarios" "$work/Saved Games" "$work/PBEM"
start
# Start-up is slow under the sanitizers on a loaded machine: give it time.
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
  [ -d "$work/PBEM" ] && break
  sleep 0.2
done
[ -d "$work/PBEM" ] || fail "the game waits for an answer on the second start"
stop
[ "$(record_hex)" = "$record" ] || fail "the second start changed the record: $(record_hex)"
rm -rf "$work"
