#!/bin/bash
# Installs what is missing, builds the two programs and what they ship (the
# tests and benchmarks are built by scripts/test.sh), then starts the server
# (which starts its own MariaDB on port 3312 and listens for tills on port
# 23000) and one till. Homes: run/server and run/till1. Without a desktop, an
# Xvfb display is used.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
sh scripts/install-deps.sh
sh scripts/build.sh kvmembernet kvmemberser kvshipped
BIN="$ROOT/${BUILD_DIR:-build}/bin"
SERVER_HOME="$ROOT/run/server"
TILL_HOME="$ROOT/run/till1"
mkdir -p "$SERVER_HOME" "$TILL_HOME"
[ -f "$TILL_HOME/temp.mdb" ] || cp "$BIN/temp.mdb" "$TILL_HOME/temp.mdb"
[ -d "$TILL_HOME/report" ] || cp -r "$BIN/report" "$TILL_HOME/report"

if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  echo "No desktop found: starting a virtual display (Xvfb :73)."
  Xvfb :73 -screen 0 1280x900x24 >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:73
  sleep 1
fi

# The server's error output also goes to a file: a second server of the same
# user hands over to the running one, says so there and ends within a second
# or two (while the running one may already listen on the port). The file
# keeps what earlier starts wrote (a server started before may still be
# running and writing to it); each start adds a line saying when it began,
# and only what follows that line is this start's.
SERVER_ERR="$SERVER_HOME/server-errors.txt"
START_OFFSET=0
[ -f "$SERVER_ERR" ] && START_OFFSET=$(wc -c < "$SERVER_ERR")
echo "==== $(date '+%Y-%m-%d %H:%M:%S') scripts/run.sh starts the server ====" >> "$SERVER_ERR"
this_start_errors() { tail -c +$((START_OFFSET + 1)) "$SERVER_ERR"; }
"$BIN/kvmemberser" --home "$SERVER_HOME" 2> >(tee -a "$SERVER_ERR" >&2) &
SERVER_PID=$!

# Wait until the server listens for tills (it starts its database first).
i=0
while true; do
  if ! kill -0 $SERVER_PID 2>/dev/null; then
    wait $SERVER_PID 2>/dev/null || true
    sleep 0.5 # the last of its error output
    if this_start_errors | grep -q "another copy is already running"; then
      echo "A server is already running (its window has been brought to the front); starting the till."
      break
    fi
    echo "The server did not start; see its window or $SERVER_HOME." >&2
    exit 1
  fi
  if [ $i -ge 3 ] && (echo > /dev/tcp/127.0.0.1/23000) 2>/dev/null; then
    break
  fi
  i=$((i + 1))
  if [ $i -gt 120 ]; then
    echo "The server did not start within two minutes; see its window or $SERVER_HOME." >&2
    exit 1
  fi
  sleep 1
done

# A new till asks for its connection settings first (server 127.0.0.1,
# port 23000, "this computer is the server") and ends after saving them;
# it is then started again and connects.
# The login window creates the till's folder backup/ when it first shows:
# until then, say how the first login goes.
start_till() {
  if [ -f "$TILL_HOME/Cli_MemerIni.ini" ] && [ ! -d "$TILL_HOME/backup" ]; then
    conf="$BIN/kvmember.conf"
    [ -f "$SERVER_HOME/kvmember.conf" ] && conf="$SERVER_HOME/kvmember.conf"
    echo "The till's login window opens now. Choose the operator 系统管理员 and type the initial"
    echo "password: the value of InitialAdminPassword in $conf"
    echo "Then change it (系统管理 > 修改口令)."
  fi
  "$BIN/kvmembernet" --home "$TILL_HOME" || true
}
had_settings=0
[ -f "$TILL_HOME/Cli_MemerIni.ini" ] && had_settings=1
start_till
if [ $had_settings -eq 0 ] && [ -f "$TILL_HOME/Cli_MemerIni.ini" ]; then
  start_till
fi

echo "The till has ended; the server keeps running (close it from its window)."
wait $SERVER_PID || true
[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null || true
