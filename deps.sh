#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Sourced by run.sh and test.sh; as root it installs, otherwise it prints the command and stops.
set -euo pipefail

STACKFORT_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libglx-mesa0 mesa-utils
  libimgui-dev libbullet-dev librecast-dev libsqlite3-dev sqlite3
  nlohmann-json3-dev libfmt-dev libglm-dev libcli11-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth
)

missing_packages() {
  local p
  for p in "${STACKFORT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

install_missing_packages() {
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Stackfort needs these Debian packages: $missing" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
}

install_missing_packages
