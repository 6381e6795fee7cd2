#!/usr/bin/env bash
# Plays online matches while the service is hurt, and prints the simulator's summary
# (desyncs, stuck and failed matches) and how long the slowest answer took meanwhile.
#   tools/fault-runs.sh kill MATCHES PLAYERS CONCURRENCY EVERY [quartet-sim options]
#       one SQLite server, killed (SIGKILL) every EVERY seconds and started again at once
#   tools/fault-runs.sh pg-cut MATCHES PLAYERS CONCURRENCY EVERY DOWN [quartet-sim options]
#       two servers on one throwaway PostgreSQL, stopped (immediate) every EVERY seconds
#       for DOWN seconds
# Binaries from $BIN_DIR (quartet-server, quartet-sim), else build/release. Add --drop-rate
# so that devices also reconnect during the outages, and --pace so that matches are still
# being played when they come. KEEP_FIGURES_DIR=1 keeps the work directory and its logs.
set -euo pipefail
mode=${1:-}
case "$mode" in
  kill) [ $# -ge 5 ] || { echo "usage: $0 kill MATCHES PLAYERS CONCURRENCY EVERY [options]" >&2; exit 2; }
        matches=$2 players=$3 concurrency=$4 every=$5 down=0; shift 5 ;;
  pg-cut) [ $# -ge 6 ] || { echo "usage: $0 pg-cut MATCHES PLAYERS CONCURRENCY EVERY DOWN [options]" >&2; exit 2; }
          matches=$2 players=$3 concurrency=$4 every=$5 down=$6; shift 6 ;;
  *) echo "usage: $0 kill|pg-cut ..." >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
bin_dir=${BIN_DIR:-}
server_bin="${bin_dir:-$root/build/release/src/server}/quartet-server"
sim_bin="${bin_dir:-$root/build/release/src/apps/sim}/quartet-sim"
pg_bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
work="$(mktemp -d /tmp/quartet-faults.XXXXXX)"
chmod 755 "$work"
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  [ -n "${hurt_pid:-}" ] && kill "$hurt_pid" 2>/dev/null || true
  for file in "$work"/pid-*; do [ -f "$file" ] && kill "$(cat "$file")" 2>/dev/null; done || true
  if [ -d "$work/pg/data" ] && ! [ -f "$work/pg/data/postmaster.pid" ]; then
    pg_start >/dev/null 2>&1 || true
  fi
  [ -d "$work/pg" ] && "$root/tools/pg-cluster.sh" stop "$work/pg" >/dev/null 2>&1
  if [ -n "${KEEP_FIGURES_DIR:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Starts the cluster again as tools/pg-cluster.sh started it.
pg_start() {
  local port=${db##*:}
  port=${port%%/*}
  as_owner "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $work/pg -c max_connections=500 -c fsync=on" \
    start >/dev/null
}

# Starts server $1 on port $2 (0: its own choice) and prints the port it listens on; its
# pid goes to $work/pid-$1 (this runs in subshells).
start_server() {
  local i=$1 port=$2 log="$work/server-$1.log"
  "$server_bin" --listen "127.0.0.1:$port" --db "$db" --secret-file "$work/secret" \
    --log-level error --rate-sign-ups 0 --rate-sign-ups-hourly 0 --rate-log-ins 0 \
    --rate-writes 0 --rate-listens 0 --rate-reads-per-address 0 \
    --max-connections-per-address 20000 >>"$log" 2>&1 &
  echo $! >"$work/pid-$i"
  for _ in $(seq 1 200); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | tail -n 1)
    [ -n "$port" ] && { echo "$port"; return; }
    sleep 0.05
  done
  echo "quartet-server did not start:" >&2; cat "$log" >&2; exit 1
}

case "$mode" in
  kill) db="sqlite:$work/db"; instances=1 ;;
  pg-cut) db="$("$root/tools/pg-cluster.sh" start "$work/pg")"; instances=2 ;;
esac
ports=()
servers=()
for i in $(seq 1 "$instances"); do
  ports[$i]=$(start_server "$i" 0)
  servers+=(--server "127.0.0.1:${ports[$i]}")
done

# The hurt, in the background until the matches end.
hurt() {
  local n=0
  while sleep "$every"; do
    n=$((n + 1))
    if [ "$mode" = kill ]; then
      local pid
      pid=$(cat "$work/pid-1")
      kill -9 "$pid" 2>/dev/null || true
      while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
      start_server 1 "${ports[1]}" >/dev/null
    else
      as_owner "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
      sleep "$down"
      pg_start
    fi
    echo "$n" >"$work/hurts"
  done
}
hurt &
hurt_pid=$!

status=0
"$sim_bin" online "${servers[@]}" --matches "$matches" --players "$players" \
  --concurrency "$concurrency" "$@" >"$work/lines" 2>"$work/sim.err" || status=$?
kill "$hurt_pid" 2>/dev/null || true
wait "$hurt_pid" 2>/dev/null || true
hurt_pid=""
grep -v '"identical":true' "$work/lines" | head -n -1 | cut -c1-400 || true
tail -n 1 "$work/lines"
echo "{\"mode\":\"$mode\",\"every\":$every,\"down\":$down,\"hurts\":$(cat "$work/hurts" 2>/dev/null || echo 0)}"
exit "$status"
