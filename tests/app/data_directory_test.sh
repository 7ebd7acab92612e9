#!/usr/bin/env bash
# data_directory_test.sh PROGRAM: runs the program in a copy of the test prefix where
# it has never run (its data folder removed) and checks that it made the data
# directory, the user's application-data folder followed by \Zentravo\Ruvelo, and
# still ended cleanly; a second run finds the folder there and ends the same way.
set -u
exe=$1
close=$2
. "$(dirname "$0")/../harness/private_prefix.sh" data_directory_test.sh
# Only this copy's links go: the shared prefix keeps its files.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Zentravo
fail=0
for round in 1 2; do
  out=$(mktemp)
  wine "$close" halvenix_connect 50 "$(winepath -w "$exe")" </dev/null >"$out" 2>&1
  rc=$?
  text=$(cat "$out")
  rm -f "$out"
  [ $rc = 0 ] || { echo "round $round: exit code $rc: $text"; fail=1; }
  grep -q '^exiting' <<<"$text" || { echo "round $round: no \"exiting\" line in: $text"; fail=1; }
  grep -q "couldn't make directory" <<<"$text" && { echo "round $round: $text"; fail=1; }
  made=$(find "$WINEPREFIX/drive_c/users" -type d -path '*/AppData/Roaming/Zentravo/Ruvelo' | wc -l)
  [ "$made" = 1 ] || { echo "round $round: $made data directories"; fail=1; }
  # The next round starts its own server: one still closing this round's desktop
  # could refuse the program's first window.
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
done
[ $fail = 0 ] && echo "data directory ok"
exit $fail
