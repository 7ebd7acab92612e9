#!/usr/bin/env bash
# failures.sh [LINES] < CTEST OUTPUT: what the failing tests said about their failure,
# gathered at the end of a run: a long run's output is often read only by its first
# and last lines, and the reason sits somewhere in the middle. Prints, per failing
# test, the test framework's failure lines (with the few lines that explain them),
# the failed cases, and the screen helpers' and winerun's complaints; at most LINES
# (default 60) lines in all. Nothing when every test passed.
set -euo pipefail
limit=${1:-60}
awk '
  # ctest prints a failing test'"'"'s output after its result line: remember whose it is.
  / Test +#[0-9]+: / {
    failing = ($0 ~ /\*\*\*(Failed|Timeout|Exception)/)
    if (failing) print "-- " $0
    more = 0
    next
  }
  !failing { next }
  more > 0 { print "   " $0; more--; next }
  /: Failure$/ || /^unknown file: Failure/ { print "   " $0; more = 4; next }
  /^\[  FAILED  \] / && !/listed below/ && !/^\[  FAILED  \] [0-9]+ tests?,/ { print "   " $0; next }
  /^screen: / && (/not taken in/ || /would not reach/ || /no menu/ || /did not go idle/ || /not watched/) { print "   " $0; next }
  /^winerun: / || /access violation/ || /^Unhandled exception/ { print "   " $0; next }
' | head -n "$limit"
