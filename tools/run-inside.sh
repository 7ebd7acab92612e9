#!/usr/bin/env bash
# Inside the namespace: the demo router on loopback port 8291, then the client against it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RUVELO_BUILD:-$top/build}
user=${RUVELO_USER:-admin}
password=${RUVELO_PASSWORD:-demo}
/usr/bin/python3 "$top/tests/peer/peer.py" --user "$user" --password "$password" --port 8291 &
peer=$!
trap 'kill $peer 2>/dev/null || true' EXIT
sleep 1
echo "== ruvelo64.exe 127.0.0.1:8291 $user ****"
wine "$build/win/app/ruvelo64.exe" 127.0.0.1:8291 "$user" "$password"
