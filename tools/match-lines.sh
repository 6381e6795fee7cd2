#!/usr/bin/env bash
# Rewrites the match lines of tests/game/board/match-lines.txt from quartet-sim play --drawn, keeping
# its comments and "play" lines.   tools/match-lines.sh [build dir]   (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$(realpath "${1:-$root/build/release}")/src/apps/sim/quartet-sim"
table="$root/tests/game/board/match-lines.txt"
out="$(mktemp)"
while IFS= read -r line; do
  case "$line" in
    '#'*) echo "$line" ;;
    play\ *)
      echo "$line"
      # shellcheck disable=SC2086
      "$sim" $line --drawn </dev/null | grep -v '^{"matches"'
      ;;
  esac
done <"$table" >"$out"
mv "$out" "$table"
