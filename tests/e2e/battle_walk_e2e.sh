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

# The checks below look at a screenshot; each one says what it found in
# seen, so that a wait for it (shown) fails with what the screen showed.

# matches SHOT NAME X Y W H [X0,Y0 X1,Y1]: that part of the screenshot is
# the image NAME, but for a rectangle painted black in both (a caret that
# blinks). When the images are rewritten, the part must hold still between
# two looks instead.
matches() {
  local out="$shots/$2.png" diff
  region "$1" "$3" "$4" "$5" "$6" "$out"
  if [ -n "${7:-}" ]; then
    convert "$out" -fill black -draw "rectangle $7" -define png:exclude-chunks=date,time "$out"
  fi
  if [ "${GAME_UPDATE_GOLDEN:-}" = 1 ]; then
    diff=$(compare -metric AE "$out" "$work/$2.last.png" null: 2>&1 || true)
    cp "$out" "$work/$2.last.png"
    seen="$2 still changing"
    [ "$diff" = 0 ] || return 1
    cp "$out" "$goldens/$2.png"
    return 0
  fi
  [ -f "$goldens/$2.png" ] || fail "no image $goldens/$2.png"
  diff=$(compare -metric AE "$out" "$goldens/$2.png" null: 2>&1 || true)
  seen="$2 differs from its image in $diff pixels (see $out)"
  [ "$diff" = 0 ]
}
golden() { matches "$@" || fail "$seen"; }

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
# holds SHOT X Y W H COLOUR MIN [MAX]: the part has MIN to MAX pixels of
# the colour.
holds() {
  local n
  n=$(count "$1" "$2" "$3" "$4" "$5" "$6")
  seen="$n pixels of $6 in ${4}x$5+$2+$3"
  [ "$n" -ge "$7" ] && [ "$n" -le "${8:-$n}" ]
}

# The mean brightness (0..1) of a part of a screenshot.
brightness() {
  convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:mean]' info:
}
# lit SHOT X Y W H: that part is not all black.
lit() {
  local b
  b=$(brightness "$@")
  seen="brightness $b in ${4}x$5+$2+$3"
  [ "$b" != 0 ]
}

# apart SHOT OTHER X Y W H: how many pixels a part of two screenshots
# differs by.
apart() {
  region "$1" "$3" "$4" "$5" "$6" "$work/apart_a.png"
  region "$2" "$3" "$4" "$5" "$6" "$work/apart_b.png"
  local n
  n=$(compare -metric AE "$work/apart_a.png" "$work/apart_b.png" null: 2>&1 || true)
  echo "${n%%.*}"
}
# moved SHOT OTHER X Y W H MIN: a part of the screenshot differs from the
# same part of another by more than MIN pixels.
moved() {
  local n
  n=$(apart "$@")
  seen="${n} pixels of ${5}x$6+$3+$4 changed from $2"
  [ "$n" -gt "$7" ]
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

# The results: a 640 x 480 panel centred on the screen, its title picture
# centred 5 pixels below its top, its "CARTE" button 147, 425 into it.
results_title=11102
title_size=$(identify -format '%w %h' "$work/BMP/$results_title.bmp")
results_title_at="$((192 + (640 - ${title_size% *}) / 2)) 149"
results_map_button="339 569 100 30"

# Checks of one screenshot that need more than one look at it.
deployment_shown() { holds "$1" 0 0 1024 60 "$banner_colour" 1; }
# The computer has planned: the hints and its box are gone, the view drawn.
orders_shown() {
  holds "$1" 0 0 1024 60 "$hint_colour" 0 0 || { seen="the deployment's hints: $seen"; return 1; }
  holds "$1" 300 280 424 200 "#0059D5" 0 0 || { seen="the computer's box: $seen"; return 1; }
  lit "$1" 0 0 1024 300
}
picture_shown() {
  seen="no picture $2 at $3 $4"
  shows_picture "$@"
}
lamp_lit() {
  seen="no lit end-of-turn lamp"
  shows_picture "$1" 2012 $((playback_x + 7)) $((strip_y + 73)) ||
    shows_picture "$1" 2013 $((playback_x + 7)) $((strip_y + 73))
}
results_shown() { picture_shown "$1" $results_title $results_title_at && lit "$1" $results_map_button; }
# The battlefield came back above the results' place, and their title went.
map_shown() {
  lit "$1" 0 0 1024 140 || return 1
  if picture_shown "$1" $results_title $results_title_at; then
    seen="the results' title is still shown over the map"
    return 1
  fi
}
quit_asked() { holds "$1" $quit_box "$quit_border" 8000; }
quit_gone() { holds "$1" $quit_box "$quit_border" 0 0; }

"$work/game" &
pid=$!
"$close_window" "$title" 30 --wait || fail "the game never showed its window"
shown 120 "the main menu" menu lit menu 173 600 297 45
act $menu_play
act $list_row
act $list_play
act $briefing_continue
act $side_german
act $players_ok
# The battle screen: the loading box went with the scene drawn over it.
shown 180 "the battle screen in deployment" deployment deployment_shown deployment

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
shown 60 "the key help" key_help matches key_help battle_walk_key_help 202 228 620 335
act 512 400
shown 60 "the view after the key help" key_help_closed \
  holds key_help_closed 202 228 620 335 "#000000" 0 0
echo "key help: opened and closed"

# Alt-S opens the save box; once the game is saved it goes and the view
# shows again where it was.
act 512 300 key s alt
shown 60 "the save box" save_box matches save_box battle_walk_save_box 193 340 638 89 "221,38 449,60"
act $save_ok
save_gone() {
  [ -f "$work/Saved Games/Premier Combat.vhx" ] || { seen="the game was not saved"; return 1; }
  region "$1" 193 340 638 89 "$work/save_box_left.png"
  left=$(compare -metric AE "$work/save_box_left.png" "$goldens/battle_walk_save_box.png" null: 2>&1 || true)
  seen="the save box's place differs from it in ${left%%.*} pixels only"
  [ "${left%%.*}" -gt 40000 ]
}
shown 60 "the view after the save" saved save_gone saved
echo "save box: shown, and gone once saved"

# The cursor held at the left edge turns the view; it is taken away once
# the view has turned.
"$click_window" "$title" 10 0 384 move || fail "the pointer could not be moved"
shown 60 "the view turning at the left edge" turned moved turned key_help_closed $view 50000
act 512 300 move
echo "left edge: the view turned"

# A click on a unit shows it in the panel. The keys select the next unit
# and lock the view on it, seen from above: the tank stands at the view's
# centre. A click on open ground gives the overview back; a click on the tank
# shows it again.
key 512 300 plus
act 512 300 key Tab
act 512 300 key 5
shown 60 "the unit in the panel" unit_keyed matches unit_keyed battle_walk_strip_unit 0 $strip_y 1024 90
# The click below means something only where the scene draws the tank:
# Shift-V hides the vehicles and shows them again, and the picture at the
# centre must change.
key 512 300 v shift
shown 30 "the view without its vehicles" vehicles_hidden moved vehicles_hidden unit_keyed 462 299 100 80 20
key 512 300 v shift
act 150 600
shown 60 "the overview after a click on open ground" ground_clicked \
  matches ground_clicked battle_walk_strip_overview 0 $strip_y 1024 90
act 512 339
shown 60 "the tank in the panel after a click on it" unit_clicked \
  matches unit_clicked battle_walk_strip_unit 0 $strip_y 1024 90
echo "unit: a click shows it in the panel"

# --- GO: the computer deploys; its box goes with the orders phase.
act $go
shown 180 "the orders phase" orders orders_shown orders
shows_picture orders 11260 352 324 && fail "the loading box is shown in the orders phase"
echo "orders: no box left"

# --- GO: the action phase, then its playback. The playback moves all the
# time, so its clicks do not wait for the screen to hold still.
press $go
shown 240 "the playback" playback picture_shown playback 2010 $playback_x $strip_y
golden playback battle_walk_playback_buttons $playback_x $strip_y 93 70
shown 30 "the playback clock running by itself" playback_later \
  moved playback_later playback $playback_x $((strip_y + 72)) 93 18 0
echo "playback: icons shown, the clock runs"

# Ten seconds a press to the end, where the lamp lights.
for _ in $(seq 6); do
  press $step_forward
  sleep 0.5
done
shown 120 "the end-of-turn lamp" playback_end lamp_lit playback_end
echo "playback end: the lamp is lit"

# --- The lamp ends the last turn: the results, then the map.
press $lamp
shown 120 "the results" results results_shown results
# The window's close button asks whether to quit, on the results as on the
# battle screen; "NON" leaves the results as they were.
close_request() {
  "$close_window" "$title" 10 || fail "the close request could not be sent"
  shown 60 "the quit question over the $1" "quit_on_$1" quit_asked "quit_on_$1"
}
close_request results
press $quit_no
shown 60 "the results after NON" results_kept quit_gone results_kept
results_shown results_kept || fail "the results after NON: $seen"
kill -0 "$pid" 2>/dev/null || fail "the game ended on NON"
press $results_map
shown 120 "the map after the results" map map_shown map
[ "$(brightness map 192 144 640 480)" != 0 ] || fail "the map is black after the results"
left=$(apart results map 312 150 400 40)
[ "$left" -gt 8000 ] || fail "the results' title is still shown over the map"
echo "map after the results"

# Closing the window over the map asks again; "OUI" ends the game by its own
# quit path.
close_request map
"$click_window" "$title" 10 $quit_yes || fail "OUI could not be pressed"
expect_game_end OUI
echo "close request: asked on the results and on the map, the game ended"
echo "the battle walk passed"
