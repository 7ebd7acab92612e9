#!/usr/bin/env bash
# Configures and builds both builds: $RUVELO_BUILD/host (native, ASan/UBSan) and
# $RUVELO_BUILD/win (mingw-w64); RUVELO_BUILD defaults to build/. Extra arguments go to
# both cmake --build calls (for example --target foundation_string_test).
# Never runs Wine: test discovery happens at test time, inside the test namespace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=${RUVELO_BUILD:-$top/build}
cmake -S "$top" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build/host" -j "$jobs" "$@"
cmake -S "$top" -B "$build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/win" -j "$jobs" "$@"
