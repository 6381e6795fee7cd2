#!/usr/bin/env bash
# Checks the two packages: unpacked into a scratch root (no source tree, no build tree in
# reach), every file a desktop or a service manager looks for is there, the metainfo is
# valid, the game draws a match headless and the server starts from its unit's ExecStart
# with the shipped config file and answers /health and /ready.
#   tools/package-check.sh GAME.deb SERVER.deb
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 GAME.deb SERVER.deb" >&2; exit 2; }
scratch="$(mktemp -d /tmp/quartet-package.XXXXXX)"
server=""
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -x "$1" "$root"
dpkg-deb -x "$2" "$root"
fail() { echo "package check: $*" >&2; exit 1; }

id=io.github.quartet.Quartet
for file in usr/bin/quartet usr/bin/quartet-server usr/share/quartet/boards/classic.json \
    usr/share/quartet/ads/ads.json usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/man/man6/quartet.6 \
    usr/share/locale/de/LC_MESSAGES/quartet.mo \
    usr/share/man/man8/quartet-server.8 lib/systemd/system/quartet-server.service \
    usr/lib/systemd/system/quartet-server.service etc/quartet-server/quartet-server.conf \
    usr/share/doc/quartet-server/examples/quartet-server.conf; do
  # The unit goes to one of the two places systemd reads; either will do.
  case "$file" in
    lib/systemd/*|usr/lib/systemd/*)
      [ -e "$root/lib/systemd/system/quartet-server.service" ] ||
        [ -e "$root/usr/lib/systemd/system/quartet-server.service" ] || fail "no systemd unit"
      continue ;;
  esac
  [ -e "$root/$file" ] || fail "missing /$file"
done
for size in 16 22 24 32 48 64 128 256 512; do
  [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "no ${size}px icon"
done
dpkg-deb -f "$2" Package | grep -qx quartet-server || fail "the server package has another name"
dpkg-deb -I "$2" conffiles | grep -qx /etc/quartet-server/quartet-server.conf ||
  fail "the config file is not a conffile"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metainfo"
for page in usr/share/man/man6/quartet.6 usr/share/man/man8/quartet-server.8; do
  warnings="$(groff -man -Tutf8 -ww -z "$root/$page" 2>&1)"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
unit="$root/usr/lib/systemd/system/quartet-server.service"
[ -e "$unit" ] || unit="$root/lib/systemd/system/quartet-server.service"
for want in Type=notify DynamicUser=yes StateDirectory=quartet-server ProtectSystem=strict NoNewPrivileges=yes; do
  grep -qx "$want" "$unit" || fail "the unit lacks $want"
done

# The game, away from any source tree: its data and its translations beside it in the
# scratch root.
home="$scratch/home"
mkdir -p "$home"
env -i HOME="$home" QUARTET_HOME="$home" XDG_DATA_DIRS="$scratch/none" LANGUAGE=de \
  "$root/usr/bin/quartet" --headless --fast --play computer --seed 3 --after 3 \
  --screenshot "$scratch/match.png" 2>"$scratch/game.err" ||
  fail "the installed game did not run: $(cat "$scratch/game.err")"
[ -s "$scratch/match.png" ] || fail "the installed game drew nothing"
! grep -q 'no translations found' "$home/quartet.log" ||
  fail "the installed game does not find its translations"

# The server from the unit's command line, its paths moved into the scratch root.
exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
command="${exec_start//\/usr\/bin\//$root/usr/bin/}"
command="${command//\/etc\//$root/etc/}"
mkdir -p "$scratch/state"
# shellcheck disable=SC2086  # the unit's command line is split as systemd splits it
env -i QUARTET_HOME="$scratch/state" $command --listen 127.0.0.1:0 --log-level error \
  >"$scratch/server.out" &
server=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$scratch/server.out" 2>/dev/null && break
  sleep 0.1
done
port="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$scratch/server.out")"
[ -n "$port" ] || fail "the installed server did not start from its unit's command line"
for path in /health /ready; do
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$path" >&3
  head -n 1 <&3 | grep -q ' 200 ' || fail "the installed server does not answer $path"
  exec 3<&-
done
[ -e "$scratch/state/server.db" ] || fail "the installed server keeps its data elsewhere"
echo "packages checked: $(basename "$1") $(basename "$2")"
