#!/usr/bin/env bash
# fault_ends.sh WINERUN PROBE: a Windows program that faults ends at once with its own
# output, the fault line and a backtrace; a program killed while it hangs (as ctest
# kills one at its time-out) leaves what it printed. Runs inside the test namespace.
set -uo pipefail
winerun=$1 probe=$2
fail=0
out=$(mktemp) hang=$(mktemp)
trap 'rm -f "$out" "$hang"' EXIT

# The fault, alone and beside a second thread: this test's own time-out is what
# catches a wait on a debugger.
for mode in fault thread; do
  "$winerun" "$probe" $mode >"$out" 2>&1
  rc=$?
  for want in "fault probe: window made" "Unhandled page fault on write access to 000000000000CA30" "Backtrace:"; do
    grep -qF "$want" "$out" || { echo "FAIL ($mode): no \"$want\" in the faulting program's output"; fail=1; }
  done
  grep -qF "went on after the fault" "$out" && { echo "FAIL ($mode): the program went on after its fault"; fail=1; }
  [ $rc != 0 ] || { echo "FAIL ($mode): a faulting program ended with exit code 0"; fail=1; }
done

# The hang: killed as a whole process tree once it has printed its line.
setsid "$winerun" "$probe" hang >"$hang" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -qF "fault probe: window made" "$hang" && break
  sleep 0.1
done
kill -KILL -- -"$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -qF "fault probe: window made" "$hang" || { echo "FAIL: a killed program's output was lost"; fail=1; }

echo "--- faulting program's output (head)"
head -5 "$out"
[ $fail = 0 ] && echo "PASS"
exit $fail
