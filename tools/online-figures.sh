#!/usr/bin/env bash
# Plays online matches against fresh quartet-servers on loopback and prints the simulator's
# summary with each server's CPU time (and average cores over the run) and peak memory.
#   tools/online-figures.sh sqlite|postgresql MATCHES PLAYERS CONCURRENCY [quartet-sim options]
# e.g. --pace 6 plays the matches as phones do, at six times real time; without --pace they
# are played as fast as the processors allow (a saturation figure). KEEP_FIGURES_DIR=1 keeps
# the work directory with the servers' logs.
# Binaries from build/release; postgresql starts a throwaway cluster (tools/pg-cluster.sh)
# with two server instances on it, the devices of every match spread over both.
set -euo pipefail
store=${1:-}
matches=${2:-}
players=${3:-}
concurrency=${4:-}
[ -n "$concurrency" ] || { echo "usage: $0 sqlite|postgresql MATCHES PLAYERS CONCURRENCY [options]" >&2; exit 2; }
shift 4
root="$(cd "$(dirname "$0")/.." && pwd)"
server_bin="$root/build/release/src/server/quartet-server"
sim_bin="$root/build/release/src/apps/sim/quartet-sim"
work="$(mktemp -d /tmp/quartet-figures.XXXXXX)"
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -d "$work/pg" ] && "$root/tools/pg-cluster.sh" stop "$work/pg" >/dev/null 2>&1
  if [ -n "${KEEP_FIGURES_DIR:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

case "$store" in
  sqlite) db="sqlite:$work/db"; instances=1 ;;
  postgresql) db="$("$root/tools/pg-cluster.sh" start "$work/pg")"; instances=2 ;;
  *) echo "unknown store: $store (sqlite or postgresql)" >&2; exit 2 ;;
esac

# Each server takes a port of its own choosing (a port found free can still be taken by an
# outgoing connection before the server binds it) and says which in its log.
servers=()
for i in $(seq 1 "$instances"); do
  log="$work/server-$i.log"
  "$server_bin" --listen 127.0.0.1:0 --db "$db" --secret-file "$work/secret" \
    --log-level error --rate-sign-ups 0 --rate-sign-ups-hourly 0 --rate-log-ins 0 \
    --rate-writes 0 --rate-listens 0 --rate-reads-per-address 0 \
    --max-connections-per-address 20000 >"$log" 2>&1 &
  pids+=("$!")
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
    [ -n "$port" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "quartet-server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  servers+=(--server "127.0.0.1:$port")
done

ticks=$(getconf CLK_TCK)
cpu_seconds() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }
status=0
started=$(date +%s%N)
"$sim_bin" online "${servers[@]}" --matches "$matches" --players "$players" \
  --concurrency "$concurrency" "$@" >"$work/lines" 2>"$work/sim.err" || status=$?
# The matches that went wrong in full, then the summary.
grep -v '"identical":true' "$work/lines" | head -n -1 || true
tail -n 1 "$work/lines"
elapsed_ns=$(( $(date +%s%N) - started ))
for pid in "${pids[@]}"; do
  cpu=$(cpu_seconds "$pid")
  cores=$(awk -v c="$cpu" -v ns="$elapsed_ns" 'BEGIN { printf "%.2f", c / (ns / 1e9) }')
  echo "{\"server\":$pid,\"cpuSeconds\":$cpu,\"cores\":$cores,\"peakRssKiB\":$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")}"
done
echo "{\"loadAverage\":\"$(cut -d" " -f1-3 /proc/loadavg)\"}"
exit "$status"
