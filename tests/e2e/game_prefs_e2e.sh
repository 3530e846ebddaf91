#!/usr/bin/env bash
# Runs the game binary twice on a virtual X display, from a program folder of
# its own, with SDL's disk sound driver writing what the game plays to a file.
# The first run, once its display test is accepted, must create the game's
# three folders, play the title music and, when its window is closed, write
# the preferences file with the display and the default options; the file is
# then changed (sound off among other things), and the second run must read
# it: it takes the display without asking, plays nothing and writes the same
# bytes back.
# Usage: game_prefs_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW WORK-FOLDER
set -euo pipefail
game=$1
close_window=$2
click_window=$3
work=$4
title="Varnholt: Tollmere"

if [ "${5:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
source_dir=$(dirname "$game")
prefs="$work/$prefs_name"

fail() {
  echo "$1"
  exit 1
}

# One run: start, wait for the window, accept the display test when asked
# to (its ACCEPTER button is centred on (512, 421) of a 1024 by 768 screen),
# check it keeps running, close it and expect status 0.
run_once() {
  SDL_DISKAUDIOFILE="$work/sound.raw" "$work/game" &
  local pid=$!
  if ! "$close_window" "$title" 30 --wait; then
    kill "$pid" 2>/dev/null || true
    fail "the game never showed its window"
  fi
  # Start-up is slow under the sanitizers on a loaded machine: wait for what
  # the game shows instead of pausing a fixed time.
  if [ "${1:-}" = accept ]; then
    for _ in $(seq 120); do
      kill -0 "$pid" 2>/dev/null || fail "the game ended before its display test showed"
      [ "$(pixel 260 305)" = FFFFFF ] && break
      sleep 0.3
    done
    [ "$(pixel 260 305)" = FFFFFF ] || { kill "$pid"; fail "no display test on the first start"; }
    "$click_window" "$title" 10 512 421 || { kill "$pid"; fail "the click could not be sent"; }
  fi
  for _ in $(seq 100); do
    [ -d "$work/PBEM" ] && break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
  for folder in Scenarios "Saved Games" PBEM; do
    [ -d "$work/$folder" ] || { kill "$pid"; fail "the folder $folder was not created"; }
  done
  # The title music starts with the menu: let its first moments reach the
  # audio file before the window goes.
  if [ -n "${excerpt:-}" ]; then
    for _ in $(seq 50); do
      holds "$work/sound.raw" "$excerpt" && break
      sleep 0.2
    done
  fi
  "$close_window" "$title" 10 || { kill "$pid"; fail "the close request could not be sent"; }
  local status=0
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "the game did not end after the close request"
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

hex() { od -An -v -tx1 "$@" | tr -d ' \n'; }

# The colour of one screen pixel as RRGGBB; the display test dialog's white
# box covers (260, 305) on a 1024 by 768 screen.
pixel() {
  xwd -root -silent >"$work/screen.xwd"
  convert "xwd:$work/screen.xwd" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#' |
    tr 'a-f' 'A-F'
}
heard() { [ -s "$work/sound.raw" ] && perl -e 'local $/; open my $f, "<:raw", $ARGV[0] or exit 1; exit(<$f> =~ /[^\0]/ ? 0 : 1)' "$work/sound.raw"; }
# Whether a file holds the bytes given in hexadecimal. The audio file grows
# by 176 kB a second, so it is searched as bytes, not as a hex dump.
holds() { perl -e 'my $x = pack("H*", $ARGV[1]); local $/; open my $f, "<:raw", $ARGV[0] or exit 1; my $d = <$f>; exit(defined $d && index($d, $x) >= 0 ? 0 : 1)' "$1" "$2"; }

# A tenth of a second into the title music, 32 frames of it as they must
# come out of the mixer, untouched.
music="$source_dir/WAV/00005010.wav"
[ -f "$music" ] || fail "no title music in $source_dir/WAV"
data=$(grep -obUa data "$music" | head -1 | cut -d: -f1)
excerpt=$(hex -j $((data + 8 + 4410 * 4)) -N 128 "$music")
echo "$excerpt" | grep '[1-9a-f]' >/dev/null || fail "the excerpt of the title music is silent"

# First run: no preferences file yet.
run_once accept
[ -f "$prefs" ] || fail "no preferences file was written"
size=$(stat -c %s "$prefs")
[ "$size" -eq 105 ] || fail "the preferences file holds $size bytes"
# A zero byte, the accepted display, then options 0 to 20 at their defaults
# and zeros up to 39.
expected="00$(accepted_display_record)0200020102000000010002010100010201010201$(printf '00%.0s' $(seq 20))"
[ "$(hex "$prefs")" = "$expected" ] || fail "unexpected defaults: $(hex "$prefs")"
holds "$work/sound.raw" "$excerpt" || fail "the title music was not heard"

# Changed settings: the same display with its other bytes of its own, sound
# off, trees 3, smoke 1, gamma 4, an opponent address, a reserved byte.
printf '\x00' >"$prefs.new"
for i in $(seq 0 63); do
  byte=$(display_field "$i" || printf %02x $(((i + 1) * 3 % 256)))
  printf '%b' "\\x$byte" >>"$prefs.new"
done
printf '\x00\x00\x03\x01\x02\x00\x00\x00\x01\x00\x02\x01\x01\x00\x01\x01\x01\x01\x04\x01\x00' >>"$prefs.new"
printf '\x0a\x00\x00\x07' >>"$prefs.new"
printf '\x00%.0s' $(seq 14) >>"$prefs.new"
printf '\x5a' >>"$prefs.new"
mv "$prefs.new" "$prefs"
changed=$(hex "$prefs")

# Second run: what it read is what it writes.
run_once
[ "$(hex "$prefs")" = "$changed" ] || fail "the second run did not keep the file: $(hex "$prefs")"
if heard; then fail "the second run played sound with sound off"; fi
rm -rf "$work"
