#!/usr/bin/env bash
# Two game programs on one virtual X display, each from a program folder of
# its own, play one network game of the real battle over 127.0.0.1: the host
# starts a scenario and waits, the joiner types the host's address and
# receives the game; both deploy and give GO, give GO to turn 1, the
# tie-break winner computes and the other plays back what it receives, both
# skip through the playback, end the turn and reach the orders of turn 2.
# Their digests of turn 1's events and of their units after it must agree,
# and both must end with status 0. The host listens on a free port, which
# it names for the joiner, so that walks on one machine keep apart.
# Usage: net_game_e2e.sh PEER DATA-FOLDER SCENARIO WORK-FOLDER
set -euo pipefail
peer=$(realpath "$1")
data=$(realpath "$2")
scenario=$(realpath "$3")
work=$(realpath -m "$4")
limit=120  # seconds each program has for its part

if [ "${5:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$peer" "$data" "$scenario" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

pids=()

fail() {
  echo "$1"
  for role in host joiner; do
    [ -f "$work/$role.out" ] && sed "s/^/$role: /" "$work/$role.out"
  done
  exit 1
}

cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# program_folder ROLE: the peer as the program of a folder of its own, with
# the build's pictures and sounds beside it.
program_folder() {
  local folder="$work/$1"
  mkdir -p "$folder"
  ln "$peer" "$folder/game" 2>/dev/null || cp "$peer" "$folder/game"
  ln -s "$data/BMP" "$folder/BMP"
  ln -s "$data/WAV" "$folder/WAV"
}

# wait_for FILE LINE SECONDS
wait_for() {
  local i
  for i in $(seq $(($3 * 10))); do
    grep -qxF "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

rm -rf "$work"
mkdir -p "$work"
program_folder host
program_folder joiner

"$work/host/game" host "$limit" "$scenario" "$work/done" 0 >"$work/host.out" 2>&1 &
pids+=($!)
host_pid=$!
wait_for "$work/host.out" "waiting for the opponent" 60 || fail "the host never waited for its opponent"
port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/host.out")
[ -n "$port" ] && [ "$port" -gt 0 ] || fail "the host named no port it listens on"

"$work/joiner/game" join "$limit" "$scenario" "$work/done" "$port" >"$work/joiner.out" 2>&1 &
pids+=($!)
joiner_pid=$!

# Each program gives up by itself after its limit; one that hangs is ended.
# Once both reached the orders of turn 2 they may quit.
for _ in $(seq $((limit * 10 + 100))); do
  kill -0 "$host_pid" 2>/dev/null || kill -0 "$joiner_pid" 2>/dev/null || break
  if [ ! -e "$work/done" ] && grep -qxF "orders of turn 2" "$work/host.out" &&
     grep -qxF "orders of turn 2" "$work/joiner.out"; then
    touch "$work/done"
  fi
  sleep 0.1
done
kill -0 "$host_pid" 2>/dev/null && fail "the host did not end"
kill -0 "$joiner_pid" 2>/dev/null && fail "the joiner did not end"
host_status=0
joiner_status=0
wait "$host_pid" || host_status=$?
wait "$joiner_pid" || joiner_status=$?
pids=()

for role in host joiner; do
  for line in "players screen" "battle screen" "deployment GO" "orders GO of turn 1" "orders of turn 2"; do
    grep -qxF "$line" "$work/$role.out" || fail "the $role never reached: $line"
  done
done
computers=$(cat "$work/host.out" "$work/joiner.out" | grep -cxF "computes the turn" || true)
watchers=$(cat "$work/host.out" "$work/joiner.out" | grep -cxF "plays back the received turn" || true)
[ "$computers" -eq 1 ] && [ "$watchers" -eq 1 ] || fail "not one machine computed and the other played back"
for what in events units; do
  host_line=$(grep "^$what " "$work/host.out" || true)
  joiner_line=$(grep "^$what " "$work/joiner.out" || true)
  [ -n "$host_line" ] || fail "the host printed no $what digest"
  [ "$host_line" = "$joiner_line" ] || fail "the $what digests differ (the units as written: $work/host/units.bin, $work/joiner/units.bin)"
done
grep -Eq '^events [0-9a-f]{64} count [1-9][0-9]*$' "$work/host.out" || fail "turn 1 recorded no event"
# Both battle screens are laid out alike: the view from the top of the
# screen down to the strip, the strip along the bottom, the same panel and
# lamp.
host_layout=$(grep "^layout " "$work/host.out" || true)
joiner_layout=$(grep "^layout " "$work/joiner.out" || true)
[ "$host_layout" = "layout view 0 0 1024 678 strip 0 678 1024 90 panel 192 684 365 84 lamp 746 751 51 15" ] ||
  fail "the host's battle screen is laid out as: $host_layout"
[ "$joiner_layout" = "$host_layout" ] || fail "the joiner's battle screen is laid out as: $joiner_layout"
[ "$host_status" -eq 0 ] || fail "the host ended with status $host_status"
[ "$joiner_status" -eq 0 ] || fail "the joiner ended with status $joiner_status"
# The two machines' screens are kept beside the work folder to be looked at.
shots="$work-shots"
rm -rf "$shots"
mkdir -p "$shots"
for role in host joiner; do
  for picture in orders playback; do
    [ -f "$work/$role/$picture.ppm" ] || fail "the $role kept no picture of its $picture screen"
    cp "$work/$role/$picture.ppm" "$shots/$role-$picture.ppm"
  done
done
for role in host joiner; do
  sed "s/^/$role: /" "$work/$role.out"
done
rm -rf "$work"
