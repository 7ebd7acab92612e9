#!/usr/bin/env bash
# bench.sh [NAME-REGEX]: builds the benchmarks natively without sanitizers (build/bench)
# and runs every bench_* program whose name matches. Each prints its own figures
# beside a reference measured in the same run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/build/bench"
cmake -S "$top" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUVELO_SANITIZE=OFF >/dev/null
cmake --build "$b" -j "$(nproc)" >/dev/null
for p in $(find "$b/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do
  n=$(basename "$p")
  [[ "$n" =~ ${1:-.} ]] || continue
  echo "== $n"
  "$p"
done
