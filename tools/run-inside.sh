#!/usr/bin/env bash
# Inside the namespace: the demo router on loopback port 8291, then the client against it:
# linkdemo.exe logs in and prints the router's board information, then ruvelo64.exe starts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RUVELO_BUILD:-$top/build}
user=${RUVELO_USER:-admin}
password=${RUVELO_PASSWORD:-demo}
/usr/bin/python3 "$top/tests/peer/peer.py" --user "$user" --password "$password" --port 8291 &
peer=$!
trap 'kill $peer 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/8291) 2>/dev/null && break
  sleep 0.1
done
echo "== linkdemo.exe 127.0.0.1:8291 $user"
"$top/tools/winerun" "$build/win/api/connection/linkdemo.exe" 127.0.0.1:8291 "$user" "$password"
echo "== ruvelo64.exe"
"$top/tools/winerun" "$build/win/app/ruvelo64.exe" 127.0.0.1:8291 "$user" "$password"
