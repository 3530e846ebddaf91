#!/usr/bin/env bash
# Starts the game binary on a virtual X display of its own, waits for its
# window, then ends the display server under it: the game must end too,
# within seconds, instead of waiting for the display for ever.
# Usage: game_display_lost_e2e.sh GAME CLOSE-WINDOW
set -euo pipefail
game=$1
close_window=$2
title="Varnholt: Tollmere"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A display number no other test takes.
display=
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  kill -KILL "$server" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

"$game" &
pid=$!
if ! "$close_window" "$title" 30 --wait; then
  echo "the game never showed its window"
  exit 1
fi
sleep 1
kill -TERM "$server"
wait "$server" 2>/dev/null || true
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game kept running after its display went away"
  exit 1
fi
wait "$pid" 2>/dev/null || true
pid=
