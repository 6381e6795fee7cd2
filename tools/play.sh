#!/usr/bin/env bash
# Installs what Quartet needs, builds it and starts the game. Unless a document service
# already answers on 127.0.0.1:8780, a local quartet-server runs alongside the game and
# stops with it. Arguments go to the game (see `quartet --help`).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Only what the game and the server need: no test or benchmark packages.
tools/deps.sh --build-only
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/play --target quartet quartet-server

listen="${QUARTET_SERVER_LISTEN:-127.0.0.1:8780}"
if ! (exec 3<>"/dev/tcp/${listen%:*}/${listen##*:}") 2>/dev/null; then
  build/play/src/server/quartet-server --listen "$listen" --log-level error &
  server=$!
  trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
fi
build/play/src/apps/game/quartet "$@"
