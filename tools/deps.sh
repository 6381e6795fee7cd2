#!/usr/bin/env bash
# Installs the Debian 12 packages Quartet builds, runs and tests with.
set -euo pipefail
#   tools/deps.sh               everything: building, running, testing, packaging
#   tools/deps.sh --build-only  what the game and the server need to build and run
build=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcli11-dev
  libboost-dev libboost-system-dev libssl-dev
  libsqlite3-dev libpq-dev zlib1g-dev libpng-dev libicu-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev fonts-dejavu-core
  gettext
  libpugixml-dev libsystemd-dev
)
testing=(
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql dbus-daemon openssl
  clang libclang-rt-14-dev
  appstream
  fonts-lohit-deva python3-matplotlib
)
packages=("${build[@]}")
[ "${1:-}" = "--build-only" ] || packages+=("${testing[@]}")
sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "${CI:-}" = "true" ]; then
  sudo_if_needed apt-get update
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}"
fi
