#!/usr/bin/env bash
# fuzz.sh TARGET SECONDS [CORPUS-DIR]: builds the libFuzzer targets with clang under
# ASan/UBSan (build/fuzz) and runs TARGET for SECONDS on a scratch copy of its corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/build/fuzz"
cmake -S "$top" -B "$b" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRUVELO_FUZZ=ON >/dev/null
cmake --build "$b" -j "$(nproc)" --target "$1" >/dev/null
work=$(mktemp -d)
[ -n "${3:-}" ] && cp -r "$3"/. "$work"/
exe=$(find "$b/fuzz" -type f -name "$1" | head -1)
"$exe" -max_total_time="$2" -print_final_stats=1 "$work"
