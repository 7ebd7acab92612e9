#!/usr/bin/env bash
# stress.sh [N] [CTEST ARGS...]: runs the Windows build's tests N times (default 5), each
# run in a test namespace of its own as tools/test.sh runs them, while stress-ng keeps
# every core busy. Screen tests must wait for what they need, never for a time: a busy
# machine is where a test that guesses fails. stress-ng is started and stopped here.
# Prints each run's result, the ten slowest tests seen, then runs, failures and the
# total time; exits non-zero when a run failed. Build first (tools/build.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
[ $# -gt 0 ] && shift
case $runs in '' | *[!0-9]*) echo "stress.sh: N must be a number" >&2; exit 2 ;; esac
build=${RUVELO_BUILD:-$top/build}
jobs=${JOBS:-$(nproc)}
command -v stress-ng >/dev/null || { echo "stress.sh: stress-ng is missing (tools/setup.sh installs it)" >&2; exit 2; }
[ -d "$build/win" ] || { echo "stress.sh: no Windows build in $build/win (tools/build.sh)" >&2; exit 2; }

logs=$(mktemp -d)
# One CPU worker per core, for as long as the runs take (the limit only guards against
# a stress-ng left behind).
stress-ng --cpu 0 --cpu-method all --timeout 6h --quiet &
stress=$!
stop() {
  kill -TERM "$stress" 2>/dev/null && wait "$stress" 2>/dev/null
  rm -rf "$logs"
}
trap stop EXIT
trap 'exit 130' INT TERM

start=$(date +%s)
failed=0
for i in $(seq "$runs"); do
  t0=$(date +%s)
  "$top/tools/ns.sh" ctest --test-dir "$build/win" -j "$jobs" --output-on-failure "$@" >"$logs/run$i.log" 2>&1
  rc=$?
  t1=$(date +%s)
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed' "$logs/run$i.log" | tail -1)
  if [ $rc = 0 ]; then
    echo "run $i: ${summary:-passed} ($((t1 - t0)) s)"
  else
    failed=$((failed + 1))
    echo "run $i: FAILED: ${summary:-exit code $rc} ($((t1 - t0)) s)"
    "$top/tools/failures.sh" 30 <"$logs/run$i.log" | sed 's/^/    /'
    keep="$build/stress-run$i.log"
    cp "$logs/run$i.log" "$keep" && echo "    log: $keep"
  fi
done
total=$(($(date +%s) - start))
echo "== the ten slowest tests (longest of the runs)"
cat "$logs"/run*.log | "$top/tools/slowest.sh" 10
echo "stress: $runs runs, $failed failed, total ${total} s"
echo "runs: $((runs - failed)) passed, $failed failed"
[ $failed = 0 ]
