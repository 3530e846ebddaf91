#!/usr/bin/env bash
# Shows the test pattern on a virtual X display, takes a screenshot of the
# whole display and checks that the pattern's colours are where they belong.
# Usage: sdl_pattern_e2e.sh PROGRAM WORK-FOLDER SCREEN (1024x768 or 1280x720)
set -euo pipefail
program=$1
work=$2
screen=$3

if [ "${4:-}" != inside ]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$program" "$work" "$screen" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The X, D-Bus and GL libraries SDL loads keep memory to the end and are
# unloaded before the leak check could name them; our own code's leaks are
# caught by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$program" "$work/ready" "$work/done" &
pid=$!
for _ in $(seq 300); do
  [ -e "$work/ready" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$work/ready" ]; then
  echo "the pattern was never shown"
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  exit 1
fi
sleep 0.5
xwd -root -silent >"$work/screen.xwd"
touch "$work/done"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status"
  exit 1
fi
convert "$work/screen.xwd" "$work/screen.png"

failed=0
check() {
  local x=$1 y=$2 want=$3 got
  got=$(convert "$work/screen.png" -format \
    "%[fx:int(255*p{$x,$y}.r+0.5)],%[fx:int(255*p{$x,$y}.g+0.5)],%[fx:int(255*p{$x,$y}.b+0.5)]" info:)
  if [ "$got" != "$want" ]; then
    echo "pixel $x,$y is $got, expected $want"
    failed=1
  fi
}
# Quadrants red, green, blue and white; blue at half strength through the
# gamma ramp.
red=255,0,0 green=0,255,0 blue=0,0,128 white=255,255,128 black=0,0,0
case $screen in
1024x768)
  # 800 by 600 blown up to fill the display.
  check 0 0 $red; check 511 383 $red
  check 512 0 $green; check 1023 383 $green
  check 0 384 $blue; check 511 767 $blue
  check 512 384 $white; check 1023 767 $white
  ;;
1280x720)
  # 640 by 480 blown up to 960 by 720 between black bars.
  check 0 0 $black; check 159 719 $black; check 1120 0 $black; check 1279 719 $black
  check 160 0 $red; check 639 359 $red
  check 640 0 $green; check 1119 359 $green
  check 160 360 $blue; check 639 719 $blue
  check 640 360 $white; check 1119 719 $white
  ;;
*)
  echo "no checks for a $screen display"
  failed=1
  ;;
esac
exit $failed
