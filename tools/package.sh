#!/usr/bin/env bash
# Builds the Debian packages quartet and quartet-server into build/package, then checks
# them (tools/package-check.sh): installed into a scratch root, their files are in place,
# the installed game starts away from the source tree and the installed server starts from
# its unit's command line.
#   tools/package.sh [--no-check]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

tools/deps.sh --build-only
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DQUARTET_PACKAGE_ETC=ON
cmake --build "$build" -j "$(nproc)" --target quartet quartet-server quartet-sim
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
[ "${1:-}" = "--no-check" ] || tools/package-check.sh "$build"/quartet_*.deb "$build"/quartet-server_*.deb
