#!/usr/bin/env bash
# The SDL backend's fatal exit, with no display for its message box: the
# message (in UTF-8) still reaches stderr and the program ends with status 1.
# Usage: sdl_fatal_exit.sh PROGRAM WORK-FOLDER
set -uo pipefail
program=$1
work=$2
mkdir -p "$work"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$program" --fatal >"$work/stdout" 2>"$work/stderr"
status=$?
if [ "$status" -ne 1 ]; then
  echo "status $status, expected 1"
  cat "$work/stderr"
  exit 1
fi
if ! grep -q "graphiques DirectX $(printf '\303\251')" "$work/stderr"; then
  echo "the message did not reach stderr:"
  cat "$work/stderr"
  exit 1
fi
