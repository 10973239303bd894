#!/usr/bin/env bash
# The release check: builds the Debian package, installs it on a freshly bootstrapped Debian 12
# root and plays it there as an ordinary user, headless and in a window on a virtual display.
#
#   sudo packaging/check_fresh_install.sh [ROOT]
#
# ROOT is an absent or empty folder for the Debian root, kept afterwards; without it a temporary
# one is made and removed. Needs root (debootstrap, chroot, mounts) and Debian's mirrors; takes a
# few minutes. MIRROR and SECURITY_MIRROR choose the mirrors, JOBS the build's parallel jobs.
set -euo pipefail

readonly SUITE=bookworm
readonly MIRROR=${MIRROR:-http://deb.debian.org/debian}
readonly SECURITY_MIRROR=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}
readonly JOBS=${JOBS:-5}
readonly PLAYER=player
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
readonly SOURCE
readonly BUILD=$SOURCE/build/package

root=""
root_is_ours=0
logs=$(mktemp -d "${TMPDIR:-/tmp}/stackfort-check-logs.XXXXXX")

say() { echo "== $*"; }

fail() {
  echo "check_fresh_install: FAIL: $*" >&2
  exit 1
}

# Runs a step with its output in a log, shown only when the step fails.
logged() {
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 || {
    tail -n 40 "$logs/$name.log" >&2
    return 1
  }
}

mounts_under() {
  awk -v root="$1" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo
}

unmount_root() {
  [ -n "$root" ] || return 0
  local point
  for point in dev sys proc; do
    if mountpoint -q "$root/$point"; then
      umount -R "$root/$point" 2>/dev/null || umount -R -l "$root/$point" || true
    fi
  done
}

clean_up() {
  local status=$?
  unmount_root
  # A mount left under the root would let the removal reach the host's /dev.
  if [ -n "$root" ] && [ -n "$(mounts_under "$root")" ]; then
    echo "check_fresh_install: still mounted, not removing $root:" >&2
    mounts_under "$root" >&2
    status=1
  elif [ "$root_is_ours" -eq 1 ]; then
    rm -rf --one-file-system "$root"
  fi
  if [ "$status" -eq 0 ] || [ -z "$(ls -A "$logs")" ]; then
    rm -rf "$logs"
  else
    echo "logs: $logs" >&2
  fi
  exit "$status"
}
trap clean_up EXIT
trap 'echo "check_fresh_install: interrupted" >&2; exit 130' INT TERM

# Runs a command inside the root as root, with a clean environment.
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}

# Runs a shell command inside the root as the player, in their home folder, with the PATH a
# login on Debian gets.
as_player() {
  chroot --userspec="$PLAYER:$PLAYER" "$root" env -i HOME="/home/$PLAYER" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games LC_ALL=C.UTF-8 \
    sh -c "cd \"\$HOME\" && $1"
}

choose_root() {
  if [ $# -eq 0 ]; then
    root=$(mktemp -d "${TMPDIR:-/tmp}/stackfort-$SUITE.XXXXXX")
    root_is_ours=1
    # mktemp's folder is private to root; the player has to reach / inside it.
    chmod 755 "$root"
    return
  fi
  mkdir -p "$1"
  root=$(cd "$1" && pwd)
  [ -z "$(ls -A "$root")" ] || fail "$root is not empty: give an absent or empty folder"
}

install_host_packages() {
  say "host packages"
  # Debian's scripts and the project's build dependencies; deps.sh installs what is missing.
  (cd "$SOURCE" && source ./deps.sh) || fail "the build dependencies could not be installed"
  if ! command -v debootstrap >/dev/null; then
    logged host-apt sh -c 'apt-get update &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap' ||
      fail "debootstrap could not be installed (apt-get install -y debootstrap)"
  fi
}

build_package() {
  say "package build in $BUILD"
  logged configure cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSTACKFORT_TESTS=OFF -DSTACKFORT_BENCHMARKS=OFF || fail "cmake could not configure $BUILD"
  logged build cmake --build "$BUILD" -j "$JOBS" || fail "the build failed"
  rm -f "$BUILD"/stackfort_*.deb
  logged cpack bash -c "cd '$BUILD' && cpack -G DEB" || fail "cpack could not make the package"
  package=$(ls "$BUILD"/stackfort_*.deb)
  version=$(dpkg-deb -f "$package" Version)
  echo "$package"
}

bootstrap_root() {
  say "fresh Debian $SUITE root in $root"
  logged debootstrap debootstrap --variant=minbase "$SUITE" "$root" "$MIRROR" ||
    fail "debootstrap could not make a $SUITE root from $MIRROR (no network, or a bad mirror?)"
  cat >"$root/etc/apt/sources.list" <<EOF
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb $SECURITY_MIRROR $SUITE-security main
EOF
  # Nothing installed in the root may start a service on the host.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  { mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys" &&
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"; } ||
    fail "/proc, /sys and /dev could not be mounted in $root"
  in_root useradd --create-home --shell /bin/bash "$PLAYER" || fail "no user could be made"
}

install_package() {
  say "apt-get install ./$(basename "$package") (no recommended packages)"
  cp "$package" "$root/tmp/"
  logged apt-update in_root apt-get update || fail "apt-get update failed inside the root"
  logged apt-install in_root sh -c "cd /tmp && apt-get install -y --no-install-recommends \
./$(basename "$package")" ||
    fail "the package does not install on a fresh $SUITE (its dependencies?)"
}

check_installed_files() {
  say "installed files"
  local file
  for file in usr/bin/stackfort usr/share/stackfort/scenes/game.json \
    usr/share/stackfort/scenes/loading.json usr/share/applications/stackfort.desktop \
    usr/share/icons/hicolor/scalable/apps/stackfort.svg usr/share/man/man6/stackfort.6.gz; do
    [ -f "$root/$file" ] || fail "the package did not install /$file"
  done
  local path
  path=$(as_player 'command -v stackfort') || fail "stackfort is not on a user's PATH"
  [ "$path" = /usr/bin/stackfort ] || fail "stackfort on the PATH is $path, not /usr/bin/stackfort"
  local option
  for option in $(as_player 'stackfort --help' | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    zgrep -qF -- "${option//-/\\-}" "$root/usr/share/man/man6/stackfort.6.gz" ||
      fail "the manual page does not describe $option"
  done
}

check_desktop_entry() {
  say "desktop entry and icon"
  logged desktop-tools in_root apt-get install -y --no-install-recommends desktop-file-utils ||
    fail "desktop-file-utils could not be installed inside the root"
  local entry=/usr/share/applications/stackfort.desktop report
  if ! report=$(in_root desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
    fail "desktop-file-validate rejects $entry: $report"
  fi
  grep -qx 'Exec=stackfort' "$root$entry" || fail "$entry does not start stackfort"
  grep -qx 'Icon=stackfort' "$root$entry" || fail "$entry does not name the stackfort icon"
}

check_headless_run() {
  say "headless run from another folder, save in the user's data directory"
  local out
  out=$(as_player 'mkdir -p elsewhere && cd elsewhere &&
    stackfort --headless --autoplay --seed 1 --seconds 60') ||
    fail "the headless run exited $?: $out"
  echo "$out" | tail -n 1
  grep -q '^Stopped after 3600 frames' <<<"$out" || fail "no summary of 3600 frames: $out"
  [ -s "$root/home/$PLAYER/.local/share/stackfort/save.db" ] ||
    fail "no save in ~/.local/share/stackfort/"
  [ -z "$(ls -A "$root/home/$PLAYER/elsewhere")" ] || fail "the run wrote into its working folder"
  as_player 'stackfort --events' | grep -q . || fail "the save holds no analytics events"

  as_player 'XDG_DATA_HOME=$HOME/data stackfort --headless --seconds 2' >/dev/null ||
    fail "the headless run with XDG_DATA_HOME set failed"
  [ -s "$root/home/$PLAYER/data/stackfort/save.db" ] || fail "XDG_DATA_HOME was not followed"

  local status=0
  as_player 'stackfort --headless --seconds nan' >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "a bad argument exited $status, not 2"
  [ "$(as_player 'stackfort --version')" = "stackfort $version" ] ||
    fail "stackfort --version does not say $version"
}

png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4,
    $5*16777216 + $6*65536 + $7*256 + $8 }'
}

check_windowed_run() {
  say "windowed run under xvfb-run: OpenGL and a screenshot"
  logged x-tools in_root apt-get install -y --no-install-recommends xvfb xauth ||
    fail "xvfb could not be installed inside the root"
  local out shot=$root/home/$PLAYER/shot.png
  out=$(as_player 'timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    stackfort --screenshot "$HOME/shot.png" --at 3 --seconds 4 2>&1') ||
    fail "the windowed run exited $?: $out"
  grep -q "^Screenshot /home/$PLAYER/shot.png" <<<"$out" || fail "no screenshot reported: $out"
  [ -s "$shot" ] || fail "no screenshot written"
  [ "$(png_size "$shot")" = 540x960 ] || fail "the screenshot is $(png_size "$shot"), not 540x960"
  # A frame of one colour compresses to a few kilobytes; the lit scene with its labels does not.
  [ "$(stat -c %s "$shot")" -gt 30000 ] || fail "the screenshot is nearly blank"
  cp "$shot" "$BUILD/fresh-install-shot.png"
  echo "screenshot: $BUILD/fresh-install-shot.png"
}

check_prefix_install() {
  say "cmake --install to another prefix, found beside the program"
  logged prefix-install cmake --install "$BUILD" --prefix "$root/opt/stackfort" ||
    fail "cmake --install failed"
  # The root has no source tree, so only the prefix can give this program its scenes.
  as_player 'cd / && /opt/stackfort/bin/stackfort --headless --seconds 5 --save "$HOME/opt.db"' \
    >/dev/null || fail "the program installed under /opt/stackfort did not run"
}

check_removal() {
  say "apt-get remove"
  logged apt-remove in_root apt-get remove -y stackfort || fail "apt-get remove stackfort failed"
  [ ! -e "$root/usr/bin/stackfort" ] || fail "/usr/bin/stackfort is left after the removal"
  [ ! -e "$root/usr/share/stackfort" ] || fail "/usr/share/stackfort is left after the removal"
}

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, chroot and mounts need it): sudo $0 $*"
[ $# -le 1 ] || fail "usage: $0 [ROOT]"
choose_root "$@"
install_host_packages
build_package
bootstrap_root
install_package
check_installed_files
check_desktop_entry
check_headless_run
check_windowed_run
check_prefix_install
check_removal
say "passed: stackfort $version installs and runs on a fresh Debian $SUITE ($(date -u +%F))"
