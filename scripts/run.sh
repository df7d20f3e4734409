#!/bin/bash
# Installs what is missing, builds, then starts the server (which starts its
# own MariaDB on port 3312 and listens for tills on port 23000) and one till.
# Homes: run/server and run/till1. Without a desktop, an Xvfb display is used.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
sh scripts/install-deps.sh
sh scripts/build.sh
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

"$BIN/kvmemberser" --home "$SERVER_HOME" &
SERVER_PID=$!

# Wait until the server listens for tills (it starts its database first).
i=0
while ! (echo > /dev/tcp/127.0.0.1/23000) 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 120 ] || ! kill -0 $SERVER_PID 2>/dev/null; then
    echo "The server did not start; see its window or $SERVER_HOME." >&2
    exit 1
  fi
  sleep 1
done

# A new till asks for its connection settings first (server 127.0.0.1,
# port 23000, "this computer is the server") and ends after saving them;
# it is then started again and connects.
had_settings=0
[ -f "$TILL_HOME/Cli_MemerIni.ini" ] && had_settings=1
"$BIN/kvmembernet" --home "$TILL_HOME" || true
if [ $had_settings -eq 0 ] && [ -f "$TILL_HOME/Cli_MemerIni.ini" ]; then
  "$BIN/kvmembernet" --home "$TILL_HOME" || true
fi

echo "The till has ended; the server keeps running (close it from its window)."
wait $SERVER_PID || true
[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null || true
