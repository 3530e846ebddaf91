#!/usr/bin/env bash
# Two game programs on one virtual X display, each from a program folder of
# its own, play one network game over 127.0.0.1: the host starts a scenario
# and waits, the joiner types the host's address and receives the game; both
# must reach the players screen and the battle screen, each must receive the
# other's chat line, and both must end with status 0.
# Usage: net_game_e2e.sh PEER DATA-FOLDER WORK-FOLDER
set -euo pipefail
peer=$(realpath "$1")
data=$(realpath "$2")
work=$(realpath -m "$3")
limit=30  # seconds each program has for its part

if [ "${4:-}" != inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$peer" "$data" "$work" inside
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

host_chat="Bonjour de l'hote"
joiner_chat="Salut, ici l'adversaire"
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

"$work/host/game" host "$host_chat" "$limit" >"$work/host.out" 2>&1 &
pids+=($!)
host_pid=$!
wait_for "$work/host.out" "waiting for the opponent" 20 || fail "the host never waited for its opponent"

"$work/joiner/game" join "$joiner_chat" "$limit" >"$work/joiner.out" 2>&1 &
pids+=($!)
joiner_pid=$!

# Each program gives up by itself after its limit; one that hangs is ended.
for _ in $(seq $((limit * 10 + 100))); do
  kill -0 "$host_pid" 2>/dev/null || kill -0 "$joiner_pid" 2>/dev/null || break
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
  grep -qxF "players screen" "$work/$role.out" || fail "the $role never reached the players screen"
  grep -qxF "battle screen" "$work/$role.out" || fail "the $role never reached the battle screen"
done
grep -qxF "chat: $joiner_chat" "$work/host.out" || fail "the host did not receive the joiner's chat line"
grep -qxF "chat: $host_chat" "$work/joiner.out" || fail "the joiner did not receive the host's chat line"
[ "$host_status" -eq 0 ] || fail "the host ended with status $host_status"
[ "$joiner_status" -eq 0 ] || fail "the joiner ended with status $joiner_status"
for role in host joiner; do
  sed "s/^/$role: /" "$work/$role.out"
done
rm -rf "$work"
