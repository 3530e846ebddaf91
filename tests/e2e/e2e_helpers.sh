# Sourced by the end-to-end scripts.

# make_program_folder GAME WORK: a fresh program folder at WORK holding a link
# to the game binary, as its own, and the data folders of the build beside
# it, so that what the game writes beside itself lands in WORK.
prefs_name="Varnholt Pradix Prefs"

make_program_folder() {
  local game=$1 work=$2 data
  rm -rf "$work"
  mkdir -p "$work"
  ln "$game" "$work/game" 2>/dev/null || cp "$game" "$work/game"
  for data in BMP WAV; do
    if [ -d "$(dirname "$game")/$data" ]; then
      ln -s "$(dirname "$game")/$data" "$work/$data"
    fi
  done
}

# display_field OFFSET: the byte (hex) at that offset of the display settings
# record of a 1024 by 768 display accepted on our one 3D device (the 3D
# choice remembered, the primary display, the device's identifier, the size);
# fails for the offsets that record leaves alone.
display_field() {
  local device
  device=$(printf 'VarnholtDevice3D' | od -An -v -tx1 | tr -d ' \n')
  case $1 in
    0 | 2) printf 01 ;;
    2[4-9] | 3[0-9]) printf '%s' "${device:$((($1 - 24) * 2)):2}" ;;
    41) printf 04 ;;
    45) printf 03 ;;
    4[0-9] | 5[01]) printf 00 ;;
    *) return 1 ;;
  esac
}

# accepted_display_record: the whole record, hex, zeros where it is left alone.
accepted_display_record() {
  local i
  for i in $(seq 0 63); do display_field "$i" || printf 00; done
}

# write_accepted_prefs FILE: the preferences file of a game whose display
# test was accepted on a 1024 by 768 display, the options at their defaults
# (sound and the title music on): the game starts straight at the main menu.
write_accepted_prefs() {
  local hex
  hex="00$(accepted_display_record)0200020102000000010002010100010201010201$(printf '00%.0s' $(seq 20))"
  printf '%b' "$(echo "$hex" | sed 's/../\\x&/g')" >"$1"
}

# --- Walks of the game binary on a virtual display. The walk sets work (its
# folder), shots (where screenshots go), pid (the game's), title (the game
# window's), click_window and close_window (the tools' paths) before it acts.

fail() {
  echo "$1"
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  exit 1
}

screen() { xwd -root -silent >"$work/screen.xwd"; }
# The screen's sum; its picture stays in before.xwd for settle.
screen_sum() { xwd -root -silent >"$work/before.xwd" && md5sum <"$work/before.xwd" | cut -d' ' -f1; }
shot() { screen && convert "xwd:$work/screen.xwd" "$shots/$1.png"; }

# How many pixels two screen pictures differ by; pictures that cannot be
# compared count as far apart.
pixels_apart() {
  local n
  n=$(compare -metric AE "xwd:$1" "xwd:$2" null: 2>&1 || true)
  if [[ "$n" =~ ^[0-9]+$ ]]; then echo "$n"; else echo 999999999; fi
}

# Waits until the screen differs from the sum given and then holds still:
# start-up and each step are slow under the sanitizers on a loaded machine.
# At most settle_steps looks, or as many as a second argument gives.
# Soldiers stir on a battle screen, so there "still" is also three looks
# in a row changing by fewer than settle_stir pixels each, once the screen
# has moved further than that from the picture of the sum given.
settle_steps=60
settle_stir=600
settle() {
  local before=$1 now last= known= stirring=0
  [ -n "$before" ] && [ "$(md5sum <"$work/before.xwd" 2>/dev/null | cut -d' ' -f1)" = "$before" ] && known=1
  for _ in $(seq "${2:-$settle_steps}"); do
    sleep 0.15
    xwd -root -silent >"$work/settle_now.xwd"
    now=$(md5sum <"$work/settle_now.xwd" | cut -d' ' -f1)
    if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then
      return 0
    fi
    if [ -n "$known" ] && [ -n "$last" ] && [ "$now" != "$before" ] &&
      [ "$(pixels_apart "$work/settle_last.xwd" "$work/settle_now.xwd")" -lt $settle_stir ] &&
      [ "$(pixels_apart "$work/before.xwd" "$work/settle_now.xwd")" -ge $settle_stir ]; then
      stirring=$((stirring + 1))
      [ $stirring -ge 2 ] && return 0
    else
      stirring=0
    fi
    mv "$work/settle_now.xwd" "$work/settle_last.xwd"
    last=$now
  done
  return 0
}

# shown SECONDS WHAT SHOT CHECK...: screenshots SHOT until CHECK, a command
# that looks at that screenshot, holds: a walk waits for the very state it
# is about to check, never for a time. A CHECK may put what it found in
# seen. A screen that does not come within the seconds fails the walk with
# what the last look found, its screenshot kept.
shown() {
  local seconds=$1 what=$2 name=$3 end
  shift 3
  end=$((SECONDS + seconds))
  seen=
  while :; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended while the walk waited for $what"
    shot "$name"
    "$@" && return 0
    [ $SECONDS -lt $end ] || break
    sleep 0.3
  done
  fail "$what did not show within $seconds s${seen:+: $seen}; the screen then: $shots/$name.png"
}

# One action of click_window (X Y [ACTION...]) on the 1024 x 768 screen,
# then the screen settles.
act() {
  local before
  before=$(screen_sum)
  kill -0 "$pid" 2>/dev/null || fail "the game ended during the walk"
  "$click_window" "$title" 10 "$@" || fail "click_window $* failed"
  settle "$before"
}

# The colour of the screen's pixel at X Y, #RRGGBB.
pixel() {
  screen
  convert "xwd:$work/screen.xwd" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1
}

# The colour of a screenshot's pixel at X Y, #RRGGBB.
shot_pixel() { echo "#$(convert "$shots/$1.png" -format "%[hex:p{$2,$3}]" info:)"; }

# shows_picture SHOT N X Y: the screenshot shows the game's picture N with
# its top left corner at X Y, to within the screen's 16-bit colours and
# its gamma.
shows_picture() {
  local size w h diff
  size=$(identify -format '%w %h' "$work/BMP/$2.bmp")
  w=${size% *}
  h=${size#* }
  convert "$shots/$1.png" -crop "${w}x$h+$3+$4" +repage "$work/part.png"
  diff=$(compare -metric AE -fuzz 15% "$work/part.png" "$work/BMP/$2.bmp" null: 2>&1 || true)
  [ "${diff%%.*}" -lt $((w * h / 5)) ]
}

# Starts the game of the work folder (its pid in pid) and waits for its main
# menu, which is up once its editor button is drawn.
start_game() {
  "$work/game" &
  pid=$!
  "$close_window" "$title" 30 --wait || fail "the game never showed its window"
  for _ in $(seq 120); do
    [ "$(pixel 701 610)" != "#000000" ] && break
    sleep 0.25
  done
  settle ""
}

# A key for what has the keyboard, the pointer at X Y. Keys reach the game
# in order, so only the step after them waits for the screen.
key() { "$click_window" "$title" 10 "$1" "$2" key "${@:3}" || fail "the key $3 could not be sent"; }

# Waits up to 30 seconds for the game to end after WHAT (the words of the
# failure), and fails unless it ended with status 0.
expect_game_end() {
  local status=0
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the game did not end after $1"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}
