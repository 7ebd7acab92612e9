#!/usr/bin/env bash
# Inside the namespace: ctest over both builds; fails if either fails. Ends with the ten
# slowest tests of the two, to keep the suite's time in view, and after a failure with
# what the failing tests said about it.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=${RUVELO_BUILD:-$top/build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
rc=0
echo "== host build"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure "$@" 2>&1 | tee -a "$out"
[ "${PIPESTATUS[0]}" = 0 ] || rc=1
echo "== windows build (Wine)"
ctest --test-dir "$build/win" -j "$jobs" --output-on-failure "$@" 2>&1 | tee -a "$out"
[ "${PIPESTATUS[0]}" = 0 ] || rc=1
echo "== the ten slowest tests"
"$top/tools/slowest.sh" 10 <"$out"
# What the failing tests said, near the end where a reader of the run looks first.
if [ $rc != 0 ]; then
  echo "== why the failing tests failed"
  "$top/tools/failures.sh" <"$out"
fi
# The two runs' counts in one closing line, after the list.
awk '/tests passed, [0-9]+ tests? failed out of/ {
       for (i = 1; i <= NF; i++) if ($i == "of") total += $(i + 1)
       for (i = 1; i <= NF; i++) if ($i == "failed") { failed += $(i - 2) }
     }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$out"
exit $rc
