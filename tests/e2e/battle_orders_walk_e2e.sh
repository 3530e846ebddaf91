#!/usr/bin/env bash
# Orders given on the battle screen of the game binary with the mouse and
# the keyboard on a virtual X display, on a saved game of the fixture
# builder (a tank, a squad and a machine gun a side, turn 1, against the
# computer):
#  - the camera raised with "7" and moved by a Ctrl-click on the ground;
#  - the tank selected, its menu opened by a right click: the menu, where it
#    was opened, matches its golden;
#  - "Mouvement", two right clicks and a left click: the tank's path with
#    its waypoint markers and labels is drawn;
#  - the squad's "Cible" and the pointer on open ground: the aiming line and
#    its read-out follow the pointer.
# The screenshots stay in the work folder to be looked at.
# Usage: battle_orders_walk_e2e.sh GAME CLOSE-WINDOW CLICK-WINDOW FIXTURE GOLDEN-FOLDER WORK-FOLDER
set -euo pipefail
game=$1
close_window=$2
click_window=$3
fixture=$4
goldens=$5
work=$6
title="Varnholt: Tollmere"

if [ "${7:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$close_window" "$click_window" "$fixture" "$goldens" \
    "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

. "$(dirname "$0")/e2e_helpers.sh"
make_program_folder "$game" "$work"
mkdir -p "$work/Scenarios"
cp "$fixture" "$work/Scenarios/Ordres.vhx"
write_accepted_prefs "$work/$prefs_name"
shots="$work/shots"
mkdir -p "$shots"
pid=

# The region W x H + X + Y of a screenshot against the golden
# orders_walk_NAME.png: no pixel may differ. What it found goes in seen,
# for a wait on it (shown).
matches_golden() {
  local name=$1 region=$2 differing
  convert "$shots/$name.png" -crop "$region" +repage "$shots/$name-region.png"
  differing=$(compare -metric AE "$shots/$name-region.png" "$goldens/orders_walk_$name.png" null: 2>&1 || true)
  seen="$name differs from its golden in $differing pixels (see $shots/$name-region.png)"
  [ "$differing" = 0 ]
}

# How many pixels of the region W x H + X + Y of a screenshot are within
# about 12 of the colour in each component.
count_colour() {
  convert "$shots/$1.png" -crop "$2" +repage -fuzz 5% -fill white -opaque "$3" -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}

# The main menu, the battle list (row 1 is the fixture, under the quick
# battle) and its play button; the view's points with the camera raised to
# step 6 and moved by a Ctrl-click on the ground: the map's centre (200, 200)
# then lies at (568, 396) and ten metres are thirteen pixels, north up the
# screen and west to the right.
menu_play="321 622"
list_row_1="144 164"
list_play="679 703"
centre_click="198 27"
battle_go="784 722"
tank="568 527"
squad="607 501"
tank_row_move="568 468"
squad_row_target="607 608"
ground_160_240="516 448"
ground_200_240="516 396"
ground_200_160="620 396"
ground_220_200="568 370"

started=$(date +%s)
start_game

act $menu_play
act $list_row_1
act $list_play
# The battle screen is up once its GO button is drawn.
battle_opened() {
  local go
  go=$(shot_pixel battle_opened $battle_go)
  seen="the GO button's place is $go"
  [ "$go" != "#2D0000" ] && [ "$go" != "#000000" ]
}
shown 180 "the battle screen" battle_opened battle_opened
act 512 400 key 7
act $centre_click left ctrl
shot centred

# The tank's menu where it was right-clicked, moved up into the view: the
# right press selects it first.
act $tank right
shown 60 "the tank's menu" tank_menu matches_golden tank_menu 160x280+488+398

# Its move: three waypoints, the path drawn through them.
act $tank_row_move
act $ground_160_240 right
act $ground_200_240 right
act $ground_200_160
act 512 600 move
# The path's legs between the waypoints (a light cyan ribbon) and a
# "Mouvement" label (green) over each waypoint.
path_drawn() {
  local leg point label
  for leg in 7x34+513+405 80x7+528+393; do
    label=$(count_colour tank_path $leg "#A2F1F1")
    seen="the path's leg in $leg is missing ($label pixels)"
    [ "$label" -ge 20 ] || return 1
  done
  for point in "$ground_160_240" "$ground_200_240" "$ground_200_160"; do
    set -- $point
    label=$(count_colour tank_path "90x16+$(($1 - 45))+$(($2 - 20))" "#00FF19")
    seen="the label over the waypoint at $point is missing ($label pixels)"
    [ "$label" -ge 100 ] || return 1
  done
}
shown 60 "the tank's path" tank_path path_drawn

# The squad's target: the aiming line from it to the pointer, its read-out
# beside the end in the targeting colour (220, 255, 255).
act $squad right
act $squad_row_target
act $ground_220_200 move
aiming() {
  local readout
  readout=$(count_colour squad_aiming 160x60+428+357 "#DCFFFF")
  seen="the aiming read-out is missing ($readout pixels of its colour)"
  [ "$readout" -ge 40 ]
}
shown 60 "the squad's aiming line" squad_aiming aiming

# A battle under way asks before the program ends; the walk is over, so the
# program is ended here.
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
echo "ok in $(($(date +%s) - started)) s"
