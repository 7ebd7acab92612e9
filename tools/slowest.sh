#!/usr/bin/env bash
# slowest.sh [COUNT] < CTEST OUTPUT: the COUNT (default 10) slowest tests of one or more
# ctest runs, from ctest's own result lines ("Test #7: name ....   Passed   1.23 sec"),
# slowest first. A test seen in several runs is listed with its longest time.
set -euo pipefail
count=${1:-10}
awk '
  / Test +#[0-9]+: / {
    for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) name = $(i + 1)
    if ($NF == "sec" && $(NF - 1) ~ /^[0-9.]+$/) {
      t = $(NF - 1) + 0
      if (!(name in best) || t > best[name]) best[name] = t
    }
  }
  END { for (n in best) printf "%8.2f s  %s\n", best[n], n }
' | sort -rn | head -n "$count"
