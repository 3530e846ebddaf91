#!/usr/bin/env bash
# The playback shows the same moment at a clock time however it got there,
# on the game binary on a virtual X display. An e-mail opponent opens a turn
# file whose turn brings movement and fire; its playback waits at 0:00. The
# playback's own buttons drive the clock, never the wall clock:
#  - two steps forward reach 0:20 on the first showing: screenshots;
#  - rewind, then two steps forward again reach 0:20: screenshots;
#  - the screens at 0:20 are alike but for what moves by itself while the
#    playback is paused (soldiers stirring, smoke drifting): those pixels are
#    found by looking several times at each, and masked;
#  - the mask stays small, and outside it 0:00 and 0:20 differ, so that the
#    comparison sees the turn's movement.
# Usage: replay_rewind_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW REPLAY-TURN BATTLE-FILE WORK-FOLDER
set -euo pipefail
game=$1
close_window=$2
click_window=$3
replay_turn=$4
battle_file=$5
work=$6
title="Varnholt: Tollmere"

if [ "${7:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$replay_turn" \
    "$battle_file" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
mkdir -p "$work/PBEM"
"$replay_turn" "$battle_file" "$work/PBEM/Tour.txt" 11 >/dev/null || fail "the turn file could not be made"
write_accepted_prefs "$work/$prefs_name"
shots="$work/shots"
mkdir -p "$shots"
pid=

multiplayer="321 692"
load_mail="511 454"
first_file="275 284"
chooser_ok="637 568"
password_field="512 352"
password_ok="428 413"
rewind="763 700"
step_forward="810 734"
clock="745 750 84 14"

# region SHOT X Y W H: that part of a screenshot, as a file of its own.
region() { convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage "$work/$1_part.png"; }
# apart A B: how many pixels two pictures differ by.
apart() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# differ A B OUT: white where the screenshots differ.
differ() {
  compare -metric AE -highlight-color white -lowlight-color black -compose src "$shots/$1.png" "$shots/$2.png" \
    "$work/$3.png" 2>/dev/null || true
}
# white OUT: the white pixels of a mask.
white() { convert "$work/$1.png" -colorspace gray -format '%[fx:round(mean*w*h)]' info:; }

# A button of the playback, then the screen once its clock shows another time.
button() {
  shot before_button
  region before_button $clock
  "$click_window" "$title" 10 $1 || fail "the button at $1 could not be pressed"
  for try in $(seq 60); do
    sleep 0.2
    shot after_button
    region after_button $clock
    [ "$(apart "$work/before_button_part.png" "$work/after_button_part.png")" != 0 ] && break
    [ "$try" = 60 ] && fail "the playback clock did not move after the button at $1"
  done
  # The scene of the frame that showed the clock is drawn.
  sleep 0.5
}

# Three looks at the paused playback, NAME_1 to NAME_3, half a second apart.
looks() {
  for n in 1 2 3; do
    shot "$1_$n"
    sleep 0.5
  done
}

start_game
act $multiplayer
act $load_mail
act $first_file
act $chooser_ok
key $password_field a
act $password_ok
# The playback is up once its buttons are drawn on the strip.
for try in $(seq 200); do
  shot opened
  shows_picture opened 2010 739 678 && break
  [ "$try" = 200 ] && fail "the turn's playback did not show (see $shots/opened.png)"
  sleep 0.3
done
# The camera higher, over the whole engagement: the view changes all over.
key 512 300 6
for try in $(seq 100); do
  shot raised
  raised=$(apart "$shots/opened.png" "$shots/raised.png")
  [ "${raised%%.*}" -gt 50000 ] && break
  [ "$try" = 100 ] && fail "the camera did not rise ($raised pixels changed; see $shots/raised.png)"
  sleep 0.3
done
looks start

# --- The first showing, stepped to 0:20.
button "$step_forward"
button "$step_forward"
looks first
# --- Rewound and stepped to 0:20 again.
button "$rewind"
button "$step_forward"
button "$step_forward"
looks again
# The window's close request asks whether to quit; "OUI" ends the game.
"$close_window" "$title" 10 || fail "the close request could not be sent"
# The question's frame, in its border colour.
for try in $(seq 100); do
  [ "$(pixel 512 323)" = "#A20000" ] && break
  [ "$try" = 100 ] && shot no_question && fail "the close request asked nothing (see $shots/no_question.png)"
  sleep 0.3
done
"$click_window" "$title" 10 372 418 || fail "OUI could not be pressed"
expect_game_end OUI

# What moves by itself while paused: the differences between the looks at
# one moment, widened by a few pixels.
masks=()
for name in start first again; do
  differ "${name}_1" "${name}_2" "${name}_moves_a"
  differ "${name}_1" "${name}_3" "${name}_moves_b"
  masks+=("$work/${name}_moves_a.png" "$work/${name}_moves_b.png")
done
convert "${masks[@]}" -evaluate-sequence max -morphology dilate square:9 "$work/moving.png"
moving=$(white moving)
[ "$moving" -lt 40000 ] || fail "too much of the screen moves by itself to compare it ($moving pixels)"

# outside A B: the pixels two screenshots differ by outside the mask.
outside() {
  differ "$1" "$2" "$1_$2"
  convert "$work/$1_$2.png" \( "$work/moving.png" -negate \) -compose multiply -composite "$work/$1_$2_kept.png"
  white "$1_$2_kept"
}
changed=$(outside start_1 first_1)
[ "$changed" -ge 100 ] || fail "the turn shows no movement from 0:00 to 0:20 outside the mask ($changed pixels)"
for n in 1 2 3; do
  left=$(outside "first_$n" "again_$n")
  [ "$left" = 0 ] || fail "0:20 after the rewind differs from the first showing in $left pixels (see $work/first_${n}_again_${n}_kept.png)"
done
echo "0:20 shows the same after the rewind; $changed pixels changed from 0:00, $moving masked"
echo "the replay rewind walk passed"
