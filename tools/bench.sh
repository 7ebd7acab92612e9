#!/usr/bin/env bash
# bench.sh [--host | --win] [NAME-REGEX]: builds the benchmarks and runs every benchmark
# program whose name matches, in both builds: natively without sanitizers (build/bench),
# then the Windows build (build/win, Release) under Wine inside the test namespace, as
# the program runs for its users, followed by the whole program's road (bench/road).
# Each program prints its own figures beside a reference measured in the same run, and
# its goal. --host or --win runs one build only. JOBS (default 3) bounds the build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
build=${RUVELO_BUILD:-$top/build}

# Inside the namespace (started below for the Windows half): run the Windows programs.
if [ "${1:-}" = --inside-win ]; then
  shift
  filter=${1:-.}
  for p in $(find "$build/win/bench" -maxdepth 2 -type f -name '*.exe' | sort); do
    n=$(basename "$p" .exe)
    [[ "$n" =~ $filter ]] || continue
    # The road's parse reference is run by the road benchmark with the files it loaded.
    [ "$n" = bench_road_parse ] && continue
    echo "== $n (Windows build, Wine)"
    "$top/tools/winerun" "$p" || echo "== $n ended with exit code $?"
  done
  if [[ road_bench =~ $filter ]]; then
    echo "== road_bench (Windows build, the whole program under Wine)"
    python3 "$top/bench/road/road_bench.py" || echo "== road_bench ended with exit code $?"
  fi
  if [[ quit_bench =~ $filter ]]; then
    echo "== quit_bench (Windows build, quitting the whole program with a window of 100,000 columns)"
    python3 "$top/bench/road/quit_bench.py" || echo "== quit_bench ended with exit code $?"
  fi
  exit 0
fi

host=1 win=1
case "${1:-}" in
--host) win=0; shift ;;
--win) host=0; shift ;;
esac
filter=${1:-.}

launch=()
if command -v ccache >/dev/null 2>&1; then
  launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=1
fi

# The benchmark programs a build defines (some need the host's reference libraries,
# some the Windows system).
benchTargets() {
  local known
  known=$(cmake --build "$1" --target help | grep -oP '^\S+(?=: )' || true)
  grep -rhoP 'ruvelo_bench\(\K\w+' "$top/bench" | sort -u | grep -xF "$known" || true
}

if [ $host = 1 ]; then
  b="$build/bench"
  cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUVELO_SANITIZE=OFF "${launch[@]}" >/dev/null
  cmake --build "$b" -j "$jobs" --target $(benchTargets "$b") >/dev/null
  echo "#### host build (native, Release, no sanitizers)"
  for p in $(find "$b/bench" -maxdepth 2 -type f -perm -u+x ! -name '*.*' | sort); do
    n=$(basename "$p")
    [[ "$n" =~ $filter ]] || continue
    [ "$n" = bench_road_parse ] && continue
    echo "== $n (host build)"
    "$p" || echo "== $n ended with exit code $?"
  done
fi

if [ $win = 1 ]; then
  w="$build/win"
  cmake -S "$top" -B "$w" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "${launch[@]}" >/dev/null
  # The benchmark programs and what the road runs: the client and the login alone.
  cmake --build "$w" -j "$jobs" --target $(benchTargets "$w") ruvelo64 linkdemo >/dev/null
  echo "#### Windows build (mingw-w64, Release) under Wine"
  if [ "${RUVELO_NS:-}" = 1 ]; then
    "$0" --inside-win "$filter"
  else
    "$top/tools/ns.sh" "$0" --inside-win "$filter"
  fi
fi
