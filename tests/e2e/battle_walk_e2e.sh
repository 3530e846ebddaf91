#!/usr/bin/env bash
# A first battle against the computer played on the game binary on a virtual
# X display, as a new player plays it, from the main menu to the map after
# the results:
#  - the battle opens in deployment: the strip with the overview (turn, date,
#    weather), the banner and both hints over the view, no loading box left;
#  - a click on a unit shows it in the panel;
#  - the key help face opens the overlay, a click on it closes it;
#  - the cursor held at the left edge turns the view;
#  - the save box goes once the game is saved;
#  - GO: the computer's box goes once it has planned;
#  - GO again: the playback shows its buttons' icons and its clock runs by
#    itself; at its end the end-of-turn lamp lights;
#  - the lamp ends the last turn: the results, then "CARTE" shows the
#    battlefield without them;
#  - the window's close button asks whether to quit, on the results and on
#    the map; "NON" keeps the game, "OUI" ends it with status 0.
# Regions without the 3D scene are compared with images in
# tests/fixtures/view (GAME_UPDATE_GOLDEN=1 rewrites them); over the scene
# the texts and boxes are checked by their colours. The screenshots of each
# stage stay in the work folder to be looked at.
# Usage: battle_walk_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW BATTLE-FILE WORK-FOLDER SOURCE-DIR
set -euo pipefail
game=$1
close_window=$2
click_window=$3
battle_file=$4
work=$5
source_dir=$6
title="Varnholt: Tollmere"

if [ "${7:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$battle_file" "$work" \
    "$source_dir" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
mkdir -p "$work/Scenarios"
cp "$battle_file" "$work/Scenarios/Premier Combat.vhx"
write_accepted_prefs "$work/$prefs_name"
pictures="$(dirname "$game")/BMP"
goldens="$source_dir/tests/fixtures/view"
shots="$work/shots"
mkdir -p "$shots"
pid=

settle_steps=80
# A click that does not wait for the screen.
press() {
  kill -0 "$pid" 2>/dev/null || fail "the game ended during the walk"
  "$click_window" "$title" 10 "$@" || fail "click_window $* failed"
}

# region SHOT X Y W H OUT: a part of a screenshot.
region() { convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -define png:exclude-chunks=date,time "$6"; }

# golden SHOT NAME X Y W H [X0,Y0 X1,Y1]: that part of the screenshot is
# the image NAME, but for a rectangle painted black in both (a caret that
# blinks).
golden() {
  local out="$shots/$2.png" diff
  region "$1" "$3" "$4" "$5" "$6" "$out"
  if [ -n "${7:-}" ]; then
    convert "$out" -fill black -draw "rectangle $7" -define png:exclude-chunks=date,time "$out"
  fi
  if [ "${GAME_UPDATE_GOLDEN:-}" = 1 ]; then
    cp "$out" "$goldens/$2.png"
    return 0
  fi
  [ -f "$goldens/$2.png" ] || fail "no image $goldens/$2.png"
  diff=$(compare -metric AE "$out" "$goldens/$2.png" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "$2 differs from its image in $diff pixels (see $out)"
}

# count SHOT X Y W H COLOUR: the pixels of that colour in the part.
count() {
  convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk -v colour="$6" 'toupper($0) ~ toupper(colour) { n += $1 } END { print n + 0 }'
}
at_least() {
  local n
  n=$(count "$2" "$3" "$4" "$5" "$6" "$7")
  [ "$n" -ge "$8" ] || fail "$1: $n pixels of $7, fewer than $8"
}
none_of() {
  local n
  n=$(count "$2" "$3" "$4" "$5" "$6" "$7")
  [ "$n" = 0 ] || fail "$1: $n pixels of $7 left"
}

# shows_picture SHOT N X Y: the screen at X Y shows picture N, to within
# the screen's 16-bit colours and its gamma.
shows_picture() {
  local size w h diff
  size=$(identify -format '%w %h' "$pictures/$2.bmp")
  w=${size% *}
  h=${size#* }
  region "$1" "$3" "$4" "$w" "$h" "$work/part.png"
  diff=$(compare -metric AE -fuzz 15% "$work/part.png" "$pictures/$2.bmp" null: 2>&1 || true)
  [ "${diff%%.*}" -lt $((w * h / 5)) ]
}

# The mean brightness (0..1) of a part of a screenshot.
brightness() {
  convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:mean]' info:
}

# until_lit SHOT X Y W H: screenshots until that part is no longer black.
until_lit() {
  for _ in $(seq 100); do
    shot "$1"
    [ "$(brightness "$@")" != 0 ] && return 0
    sleep 0.3
  done
}

# Colours of the texts over the view as the 16-bit screen shows them.
banner_colour="#FFFFA2"
hint_colour="#FFFFE4"
# The strip: the centre's 640 pixels at x 192, 90 high at the bottom.
strip_y=678
playback_x=739
view="0 0 1024 678"

# Main menu, scenario list, briefing, sides and players.
menu_play="321 622"
list_row="160 170"
list_play="678 702"
briefing_continue="761 594"
side_german="606 368"
players_ok="511 468"
key_help_face="334 757"
save_ok="760 368"
go="784 722"
step_forward="810 734"
lamp="770 758"
results_map="388 583"
# The quit question: its frame, drawn in its border colour, and its buttons.
quit_box="202 319 620 130"
quit_border="#A20000"
quit_yes="372 418"
quit_no="649 418"

"$work/game" &
pid=$!
"$close_window" "$title" 30 --wait || fail "the game never showed its window"
until_lit menu 173 600 297 45
act $menu_play
act $list_row
act $list_play
act $briefing_continue
act $side_german
act $players_ok
# The battle screen: the loading box went with the scene drawn over it.
for _ in $(seq 60); do
  shot deployment
  [ "$(count deployment 0 0 1024 60 "$banner_colour")" -gt 0 ] && break
  sleep 0.3
done

# --- Deployment
golden deployment battle_walk_strip_overview 0 $strip_y 1024 90
at_least "banner" deployment 300 3 424 15 "$banner_colour" 150
at_least "first hint" deployment 150 19 724 14 "$hint_colour" 400
at_least "second hint" deployment 150 34 724 14 "$hint_colour" 400
shows_picture deployment 11260 352 324 && fail "the loading box is still shown"
echo "deployment: strip, overview, banner and hints"

# The key help face opens the overlay over the view; a click on it closes
# it and the view shows again where it was.
act $key_help_face
shot key_help
golden key_help battle_walk_key_help 202 228 620 335
act 512 400
shot key_help_closed
none_of "closed key help" key_help_closed 202 228 620 335 "#000000"
echo "key help: opened and closed"

# Alt-S opens the save box; once the game is saved it goes and the view
# shows again where it was.
act 512 300 key s alt
shot save_box
golden save_box battle_walk_save_box 193 340 638 89 "221,38 449,60"
act $save_ok
shot saved
[ -f "$work/Saved Games/Premier Combat.vhx" ] || fail "the game was not saved"
region saved 193 340 638 89 "$work/save_box_left.png"
left=$(compare -metric AE "$work/save_box_left.png" "$goldens/battle_walk_save_box.png" null: 2>&1 || true)
[ "${left%%.*}" -gt 40000 ] || fail "the save box is still shown after the save"
echo "save box: shown, and gone once saved"

# The cursor held at the left edge turns the view.
region key_help_closed $view "$work/before.png"
"$click_window" "$title" 10 0 384 move || fail "the pointer could not be moved"
sleep 2
act 512 300 move
shot turned
region turned $view "$work/after.png"
turned=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
[ "${turned%%.*}" -gt 50000 ] || fail "the view did not turn at the left edge ($turned pixels changed)"
echo "left edge: the view turned"

# A click on a unit shows it in the panel. The keys select the next unit
# and lock the view on it, seen from above: the tank stands at the view's
# centre. A click on open ground gives the overview back; a click on the tank
# shows it again.
key 512 300 plus
act 512 300 key Tab
act 512 300 key 5
shot unit_keyed
golden unit_keyed battle_walk_strip_unit 0 $strip_y 1024 90
# The click below means something only where the scene draws the tank:
# Shift-V hides the vehicles and shows them again, and the picture at the
# centre must change.
key 512 300 v shift
sleep 1.5
shot vehicles_hidden
key 512 300 v shift
region unit_keyed 462 299 100 80 "$work/tank.png"
region vehicles_hidden 462 299 100 80 "$work/no_tank.png"
tank=$(compare -metric AE "$work/tank.png" "$work/no_tank.png" null: 2>&1 || true)
act 150 600
shot ground_clicked
golden ground_clicked battle_walk_strip_overview 0 $strip_y 1024 90
[ "${tank%%.*}" -gt 20 ] || fail "the tank is not drawn at the view's centre (Shift-V changed $tank pixels)"
act 512 339
shot unit_clicked
golden unit_clicked battle_walk_strip_unit 0 $strip_y 1024 90
echo "unit: a click shows it in the panel"

# --- GO: the computer deploys; its box goes with the orders phase.
act $go
for _ in $(seq 100); do
  shot orders
  [ "$(count orders 0 0 1024 60 "$hint_colour")" = 0 ] && [ "$(brightness orders 0 0 1024 300)" != 0 ] && break
  sleep 0.3
done
shows_picture orders 11260 352 324 && fail "the loading box is shown in the orders phase"
none_of "the computer's box" orders 300 280 424 200 "#0059D5"
echo "orders: no box left"

# --- GO: the action phase, then its playback. The playback moves all the
# time, so its clicks do not wait for the screen to hold still.
press $go
for _ in $(seq 200); do
  shot playback
  shows_picture playback 2010 $playback_x $strip_y && break
  sleep 0.3
done
golden playback battle_walk_playback_buttons $playback_x $strip_y 93 70
region playback $playback_x $((strip_y + 72)) 93 18 "$work/clock_before.png"
sleep 3
shot playback_later
region playback_later $playback_x $((strip_y + 72)) 93 18 "$work/clock_after.png"
ran=$(compare -metric AE "$work/clock_before.png" "$work/clock_after.png" null: 2>&1 || true)
[ "${ran%%.*}" -gt 0 ] || fail "the playback clock did not run by itself"
echo "playback: icons shown, the clock runs"

# Ten seconds a press to the end, where the lamp lights.
for _ in $(seq 6); do
  press $step_forward
  sleep 0.5
done
sleep 2
shot playback_end
shows_picture playback_end 2012 $((playback_x + 7)) $((strip_y + 73)) ||
  shows_picture playback_end 2013 $((playback_x + 7)) $((strip_y + 73)) || fail "the end-of-turn lamp is not shown"
echo "playback end: the lamp is lit"

# --- The lamp ends the last turn: the results, then the map.
press $lamp
until_lit results 340 570 98 26
# The window's close button asks whether to quit, on the results as on the
# battle screen; "NON" leaves the results as they were.
close_request() {
  local before
  before=$(screen_sum)
  "$close_window" "$title" 10 || fail "the close request could not be sent"
  settle "$before"
}
close_request
shot quit_on_results
at_least "the quit question over the results" quit_on_results $quit_box "$quit_border" 8000
act $quit_no
shot results_kept
none_of "the quit question after NON" results_kept $quit_box "$quit_border"
kill -0 "$pid" 2>/dev/null || fail "the game ended on NON"
act $results_map
# The battlefield comes back above the results' place.
until_lit map 0 0 1024 140
[ "$(brightness map 192 144 640 480)" != 0 ] || fail "the map is black after the results"
region results 312 150 400 40 "$work/title_results.png"
region map 312 150 400 40 "$work/title_map.png"
left=$(compare -metric AE "$work/title_results.png" "$work/title_map.png" null: 2>&1 || true)
[ "${left%%.*}" -gt 8000 ] || fail "the results' title is still shown over the map"
echo "map after the results"

# Closing the window over the map asks again; "OUI" ends the game by its own
# quit path.
close_request
shot quit_on_map
at_least "the quit question over the map" quit_on_map $quit_box "$quit_border" 8000
"$click_window" "$title" 10 $quit_yes || fail "OUI could not be pressed"
expect_game_end OUI
echo "close request: asked on the results and on the map, the game ended"
echo "the battle walk passed"
