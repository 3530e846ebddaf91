#!/usr/bin/env bash
# A new player's road to a quick battle with the game binary on a virtual X
# display: the main menu, the battle list's quick-battle row, the settings
# (the Germans bought by the player, the Allies by the computer), the random
# map, the players screen, a game against the computer (two players at one
# machine when the computer's side has boats), the German purchase screen
# (too much bought is refused, then a few units within the limits), and the
# battle opens in its set-up. The screenshots of each stage stay in the work folder to be looked
# at; the last one is the battle in set-up.
# Usage: quick_battle_walk_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW WORK-FOLDER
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
write_accepted_prefs "$work/$prefs_name"
shots="$work/shots"
mkdir -p "$shots"
pid=

fail() {
  echo "$1"
  [ -n "$pid" ] && shot failed 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  exit 1
}

shot() { screen && convert "xwd:$work/screen.xwd" "$shots/$1.png" && echo "$SECONDS s: $1"; }
# Until the pixel's colour matches the pattern, at most the seconds given;
# else the walk fails with WHAT, if given, and the colour seen.
wait_pixel() {
  local end=$((SECONDS + $4)) colour
  while [ $SECONDS -lt $end ]; do
    colour=$(pixel "$1" "$2")
    echo "$colour" | grep -q "$3" && return 0
    sleep 0.3
  done
  fail "${5:-the pixel at $1 $2 never matched $3} ($colour at $1 $2)"
}
# Until the pixel's colour no longer matches the pattern, at most the
# seconds given.
wait_pixel_gone() {
  local end=$((SECONDS + $4)) colour
  while [ $SECONDS -lt $end ]; do
    colour=$(pixel "$1" "$2")
    echo "$colour" | grep -q "$3" || return 0
    sleep 0.3
  done
  fail "${5:-the pixel at $1 $2 still matched $3} ($colour at $1 $2)"
}
# Until the screen has not changed for three seconds (the battle loads its
# graphics behind a progress box first), at most the seconds given.
wait_still() {
  local last now still=0 end=$((SECONDS + $1))
  last=$(screen_sum)
  while [ $SECONDS -lt $end ] && [ $still -lt 3 ]; do
    sleep 1
    now=$(screen_sum)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
  done
}
# Until the battle screen's GO button is drawn, at most the seconds given.
# The strip and the view come in one frame, and the view never holds still
# (the soldiers stir), so a wait for a still screen would last its whole time.
wait_battle() {
  local end=$((SECONDS + $1)) go
  while [ $SECONDS -lt $end ]; do
    go=$(pixel $battle_go)
    [ "$go" != "#2D0000" ] && [ "$go" != "#000000" ] && return 0
    sleep 0.3
  done
  fail "the battle did not open after the purchase"
}
# The same for a step that makes a map or a battle: a longer wait.
act_slow() {
  local before
  before=$(screen_sum)
  kill -0 "$pid" 2>/dev/null || fail "the game ended during the walk"
  "$click_window" "$title" 10 "$@" || fail "click_window $* failed"
  settle "$before" 400
}

# Points on the 1024 x 768 screen: the main menu and the battle list; the
# quick-battle dialog (640 x 480, centred); the random-map dialog; the
# players and connection screens; the purchase panel (640 wide, centred,
# the whole height); the message box.
menu_play="321 622"
list_play="678 702"
quick_german_purchase="340 352"
quick_by_player="380 367"
quick_ok="732 158"
random_ok="352 288"
players_german="606 368"
connection_ok="512 468"
connection_one_player="305 425"
purchase_background="820 600"
away="100 400"
available_first_row="300 177"
chosen_first_row="600 177"
purchase_remove="709 691"
purchase_ok="778 14"
box_ok="512 418"
box_frame="512 323"
password_background="330 330"
box_yes="372 418"
battle_go="784 722"

start_game

# The quick-battle row is chosen at first: play opens its dialog.
act $menu_play
act $list_play
shot dialog
act $quick_german_purchase
act $quick_by_player
shot settings
act $quick_ok
shot random_map
act_slow $random_ok
shot players
act_slow $players_german
shot connection
# The one-player box stands first, checked, unless the computer's side has
# boats (bought on a map with water): then two players share the machine.
one_player=$(pixel $connection_one_player)
"$click_window" "$title" 10 $connection_ok || fail "the connection screen's OK failed"
if echo "$one_player" | grep -q '^#[89A-F]'; then
  echo "against the computer"
  wait_pixel $purchase_background '#2D0000' 240
  wait_still 30
else
  echo "hot seat: the computer's side has boats"
  # The password screen's caret blinks: its dark red background is waited for.
  wait_pixel $password_background '#[4-9A-F][0-9A-F]0000' 120
  # No password.
  act_slow $away key Return
fi
shot purchase
# Two rifle platoons are more infantry than the limit: refused with box 12.
act $available_first_row
act $available_first_row
shot overspent
act $purchase_ok
wait_pixel $box_frame '#A20000' 60 "overspending did not show the message box"
shot box12
act $box_ok
wait_pixel_gone $box_frame '#A20000' 60 "the message box stayed"
# The first platoon goes, headquarters and squads; the other is within.
act $chosen_first_row
act $purchase_remove
shot within
"$click_window" "$title" 10 $purchase_ok || fail "the purchase's OK failed"
wait_battle 240
shot battle

"$close_window" "$title" 10 || fail "the close request could not be sent"
# Leaving a battle is confirmed.
wait_pixel $box_frame '#A20000' 60
act $box_yes
expect_game_end "the close request"
echo ok
