#!/usr/bin/env bash
# Configures and builds both builds: $RUVELO_BUILD/host (native, ASan/UBSan) and
# $RUVELO_BUILD/win (mingw-w64); RUVELO_BUILD defaults to build/. Extra arguments go to
# both cmake --build calls (for example --target foundation_string_test).
# Never runs Wine: test discovery happens at test time, inside the test namespace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=${RUVELO_BUILD:-$top/build}
# A compiler cache, where one is installed, lets several work trees share their objects.
launch=()
if command -v ccache >/dev/null 2>&1; then
  launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=1
fi
cmake -S "$top" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launch[@]}" >/dev/null
cmake --build "$build/host" -j "$jobs" "$@"
cmake -S "$top" -B "$build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release "${launch[@]}" >/dev/null
cmake --build "$build/win" -j "$jobs" "$@"
