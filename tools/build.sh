#!/usr/bin/env bash
# Configures and builds both builds: build/host (native, ASan/UBSan) and build/win (mingw-w64).
# Never runs Wine: test discovery happens at test time, inside the test namespace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cmake -S "$top" -B "$top/build/host" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build/host" -j "$jobs" "$@"
cmake -S "$top" -B "$top/build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build/win" -j "$jobs" "$@"
