#!/usr/bin/env bash
# Installs the Debian 12 packages the game and its tests need, where missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev fonts-liberation libespeak-ng-dev espeak-ng-data
  xvfb xauth x11-apps imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# A fresh machine updates itself at boot, and any other installation holds
# the package manager's locks while it runs: wait for it, within a bound,
# rather than fail. The lock messages are matched in English.
lock_wait_seconds=${LOCK_WAIT_SECONDS:-1200}
apt_get() {
  local errors start=$SECONDS said=
  errors=$(mktemp)
  while ! $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors"; do
    if ! grep -q "Could not get lock\|Unable to lock\|Unable to acquire the dpkg frontend lock" "$errors" ||
      [ $((SECONDS - start)) -ge "$lock_wait_seconds" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$said" ]; then
      echo "Another package installation is running; waiting for it to end (at most $(((lock_wait_seconds + 59) / 60)) minutes)..." >&2
      said=1
    fi
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
