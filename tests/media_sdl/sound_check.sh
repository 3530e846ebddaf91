#!/usr/bin/env bash
# Runs sound_check on a virtual X display with SDL's disk audio driver, which
# writes the mixed sound to a file, faster than real time.
# Usage: sound_check.sh PROGRAM MODE WORK-FOLDER [GAME-DIR]
set -euo pipefail
program=$1
mode=$2
work=$3
gamedir=${4:-}

if [ "${5:-}" != inside ]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$mode" "$work" "$gamedir" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIODELAY=2
# The X libraries SDL loads keep memory to the end; our own code's leaks are
# caught by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if [ -n "$gamedir" ]; then
  exec "$program" "$mode" "$work" "$gamedir"
fi
exec "$program" "$mode" "$work"
