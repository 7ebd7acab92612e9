#!/usr/bin/env bash
# Inside the namespace: ctest over both builds; fails if either fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=${RUVELO_BUILD:-$top/build}
rc=0
echo "== host build"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure "$@" || rc=1
echo "== windows build (Wine)"
ctest --test-dir "$build/win" -j "$jobs" --output-on-failure "$@" || rc=1
exit $rc
