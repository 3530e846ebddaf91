#!/usr/bin/env bash
# The scenario editor of the game binary walked through with the mouse and
# the keyboard on a virtual X display, from a fresh program folder holding
# the shipped scenarios:
#  - at first start the battle list shows the shipped scenarios;
#  - a new battle: woods painted with the normal brush, fields with the wide
#    one (Shift), an elevation stroke at a level the keys set, a zone stroke,
#    a landmark named by Ctrl-click; the weather and the description set in
#    the parameters; saved, the editor left, opened again and saved under
#    another name: the map, the landmark and the parameters come back;
#  - a shipped scenario opened, part of its map repainted, saved under a new
#    name, opened again and saved once more: its units, groups, flags,
#    briefings and landmarks survive beside the new paint.
# What was saved is read by scenario_check through the game's loader. The
# screenshots of each stage stay in the work folder to be looked at.
# Usage: editor_walk_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW SCENARIO-CHECK WORK-FOLDER
set -euo pipefail
game=$1
close_window=$2
click_window=$3
check=$4
work=$5
title="Varnholt: Tollmere"

if [ "${6:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$check" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
shipped="$(dirname "$game")/Scenarios"
[ -f "$shipped/Carentan.vhx" ] || { echo "no shipped scenarios in $shipped"; exit 1; }
cp -r "$shipped" "$work/Scenarios"
# The display test was accepted before (its own tests walk it), so that the
# first start goes straight to the main menu.
write_accepted_prefs "$work/$prefs_name"
# The editor saves its scenarios where the battle list finds them.
saved="$work/Scenarios"
shots="$work/shots"
mkdir -p "$shots"
pid=

# The map screen fills the 1024 x 768 screen. The screen point of a map
# cell's centre: the view starts 280 pixels from the left with row 0 at the
# bottom, 16 pixels a cell.
cell() { echo "$((280 + $1 * 16 + 8)) $((768 - $2 * 16 - 8))"; }
# A palette square of the first page: 17 pixels apart below y 209.
tile() { echo "$(($1 * 17 + 8)) 217"; }

# Types a text.
type_text() {
  local x=$1 y=$2 text=$3 i c
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      ' ') key "$x" "$y" space ;;
      .) key "$x" "$y" period ;;
      /) key "$x" "$y" slash ;;
      [A-Z]) key "$x" "$y" "${c,,}" shift ;;
      *) key "$x" "$y" "$c" ;;
    esac
  done
}

# Main menu, editor screen (800 x 600, centred), parameters dialog and file
# chooser (640 x 480, centred) points.
menu_play="321 622"
menu_editor="701 622"
list_back="345 702"
editor_open="511 300"
editor_save="671 300"
editor_parameters="191 460"
editor_map="511 460"
editor_quit="831 460"
parameters_ok="242 159"
parameters_weather="362 263"
parameters_rain="362 293"
parameters_description="518 613"
chooser_name="568 536"
chooser_ok="637 568"
map_ok="50 15"
map_elevations="147 52"
map_zones="147 86"
map_zone_1="19 228"

# The chooser's file name replaced by a name, then OK.
choose() {
  for _ in $(seq 14); do key $chooser_name BackSpace; done
  type_text $chooser_name "$1"
  act $chooser_ok
}

# Whether the battle list's row k (0 the quick battle) of the last look at
# the screen shows a name.
row_has_text() {
  local y=$((170 + ($1 - 1) * 24 - 7)) mean
  mean=$(convert "xwd:$work/screen.xwd" -crop 190x14+132+$y +repage -colorspace Gray -threshold 75% -format '%[fx:mean]' info:)
  [ "$mean" != 0 ]
}
# The battle list shows the five shipped battles.
list_shown() {
  local k
  for k in 1 2 3 4 5; do
    seen="row $k of the battle list is empty"
    row_has_text $k || return 1
  done
}

# Waits for a file the game saves, at most 60 seconds.
saved_file() {
  local end=$((SECONDS + 60))
  until [ -f "$1" ]; do
    [ $SECONDS -lt $end ] || fail "$2"
    sleep 0.2
  done
}

checked() { "$check" "$@" || fail "scenario_check could not read $1"; }

start_game

# First start: the five shipped battles follow the quick battle, and no more.
act $menu_play
shown 60 "the battle list at first start" first_start list_shown
if row_has_text 6; then fail "the battle list shows more than the shipped scenarios"; fi
act $list_back

# A new battle painted on the map screen.
act $menu_editor
act $editor_map
act $(tile 3)  # woods
act $(cell 2 2) drag $(cell 2 3)
act $(tile 6)  # fields, the wide brush
act $(cell 10 10) drag $(cell 12 10) shift
act $map_elevations
key 0 0 KP_Add
key 0 0 KP_Add
act $(cell 20 5) drag $(cell 21 5)
act $map_zones
act $map_zone_1
act $(cell 25 5) drag $(cell 26 6)
act $(cell 4 4) left ctrl
type_text 512 390 moulin
act 512 390 key Return
shot new_map
act $map_ok
# Parameters: rain, and a description.
act $editor_parameters
act $parameters_weather
act $parameters_rain
act $parameters_description
type_text $parameters_description "Essai moulin"
shot parameters
act $parameters_ok
act $editor_save
choose essai
saved_file "$saved/essai.vhx" "the new battle was not saved"
painted="2 2 2 3 10 10 8 8 12 12 13 13 20 5 21 5 25 5 26 6 30 30"
checked "$saved/essai.vhx" $painted >"$work/essai.txt"
expect() { grep -qxF "$1" "$2" || fail "$2 lacks: $1"; }
for line in "description Essai moulin" "weather 2" "label 4 4 moulin" "cell 2 2 14 6 1" "cell 2 3 14 6 1" \
  "cell 10 10 16 6 1" "cell 8 8 16 6 1" "cell 12 12 16 6 0" "cell 13 13 0 6 0" "cell 20 5 0 8 0" \
  "cell 21 5 0 8 0" "cell 25 5 0 6 1" "cell 26 6 0 6 1" "cell 30 30 0 6 0"; do
  expect "$line" "$work/essai.txt"
done

# Leave, come back, open it: the map screen shows the paint again, and the
# battle saved again holds all of it.
act $editor_quit
act $menu_editor
act $editor_open
choose essai
shot reopened
act $editor_map
shot reopened_map
act $map_ok
act $editor_save
choose essai2
saved_file "$saved/essai2.vhx" "the battle opened again was not saved"
checked "$saved/essai2.vhx" $painted >"$work/essai2.txt"
sed 's/^title .*//' "$work/essai.txt" >"$work/essai.cmp"
sed 's/^title .*//' "$work/essai2.txt" >"$work/essai2.cmp"
cmp "$work/essai.cmp" "$work/essai2.cmp" || { diff "$work/essai.txt" "$work/essai2.txt"; fail "the battle opened again lost something"; }

# A shipped scenario: repainted, saved under a new name, opened again.
act $editor_open
choose Carentan
act $editor_map
act $(tile 3)
act $(cell 20 2) drag $(cell 22 2)
shot shipped_map
act $map_ok
act $editor_save
choose carentan2
act $editor_open
choose carentan2
act $editor_save
choose carentan3
saved_file "$saved/carentan3.vhx" "the shipped scenario was not saved again"
cells="20 2 21 2 22 2 19 2 23 2 20 3"
checked "$work/Scenarios/Carentan.vhx" $cells >"$work/carentan.txt"
checked "$saved/carentan3.vhx" $cells >"$work/carentan3.txt"
grep -q '^units 0 [1-9]' "$work/carentan.txt" || fail "the shipped scenario has no German units"
grep -q '^briefing 2 [1-9]' "$work/carentan.txt" || fail "the shipped scenario has no briefing"
for c in 20 21 22; do expect "cell $c 2 14 5 0" "$work/carentan3.txt"; done
grep -v '^cell 2[012] 2 \|^title ' "$work/carentan.txt" >"$work/carentan.cmp"
grep -v '^cell 2[012] 2 \|^title ' "$work/carentan3.txt" >"$work/carentan3.cmp"
cmp "$work/carentan.cmp" "$work/carentan3.cmp" || {
  diff "$work/carentan.txt" "$work/carentan3.txt"
  fail "the shipped scenario saved again lost something"
}

act $editor_quit
"$close_window" "$title" 10 || fail "the close request could not be sent"
expect_game_end "the close request"
echo ok
