#!/usr/bin/env bash
# Installs what the build needs, builds one configuration and runs every test.
#   tools/test.sh [release|asan|tsan]     (default: release; build dirs: build/<config>)
set -euo pipefail
config="${1:-release}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

tools/deps.sh

case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DQUARTET_SANITIZE=ON) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=Debug -DQUARTET_SANITIZE=thread) ;;
  *) echo "unknown configuration: $config (release, asan or tsan)" >&2; exit 2 ;;
esac
build="build/$config"
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON "${flags[@]}"
cmake --build "$build" -j "$(nproc)"

# A throwaway PostgreSQL cluster on loopback for the storage tests, stopped on exit.
if [ -x tools/pg-cluster.sh ] && [ -z "${QUARTET_TEST_PG_URL:-}" ]; then
  pgroot="$(mktemp -d /tmp/quartet-pg.XXXXXX)"
  chmod 755 "$pgroot"
  trap 'tools/pg-cluster.sh stop "$pgroot/cluster" >/dev/null 2>&1 || true; rm -rf "$pgroot"' EXIT
  QUARTET_TEST_PG_URL="$(tools/pg-cluster.sh start "$pgroot/cluster")"
  export QUARTET_TEST_PG_URL
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
