#!/usr/bin/env bash
# Starts the game binary on a virtual X display, lets its run loop turn, asks
# its window to close as a window manager would, and expects the game to end
# through its own quit path with status 0.
# Usage: game_close_e2e.sh GAME CLOSE-WINDOW
set -euo pipefail
game=$1
close_window=$2
title="Varnholt: Tollmere"

if [ "${3:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The X, D-Bus and GL libraries SDL loads keep memory to the end; our own
# code's leaks are caught by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$game" &
pid=$!
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

if ! "$close_window" "$title" 30 --wait; then
  echo "the game never showed its window"
  stop
  exit 1
fi
# The run loop turns; nothing but the close request may end it.
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  echo "the game ended on its own with status $status"
  exit 1
fi
if ! "$close_window" "$title" 10; then
  echo "the close request could not be sent"
  stop
  exit 1
fi
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game did not end after the close request"
  stop
  exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the game ended with status $status"
  exit 1
fi
