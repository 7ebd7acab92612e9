#!/usr/bin/env bash
# Checks the built program: PE32+, GUI subsystem, exported functions, and a clean start
# and end under Wine: its connect window shows, and closing it ends the program (it
# logs "exiting" and returns 0).
set -u
exe=$1
close=$2
here=$(cd "$(dirname "$0")" && pwd)
fail=0
hdr=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Magic[[:space:]]*020b' <<<"$hdr" || { echo "not PE32+"; fail=1; }
grep -q 'Subsystem[[:space:]]*00000002' <<<"$hdr" || { echo "not a GUI-subsystem program"; fail=1; }
# A few of the public functions of each layer must stand in the export table.
for name in _Z9blockSizePKv _Z8addTimerjP13EventListenerPvb _Z9getLooperv \
    _Z19getErrorDescriptionjRK6string _Z9showErrorRK6stringS1_ _Z9showErrorRK6stringRKN2nv7messageE; do
  grep -q "\] $name\$" <<<"$hdr" || { echo "$name not exported"; fail=1; }
done
# The DLLs of the file dialogs and of the upgrade load on first use, not with the
# program: absent from its import table, named by its delay-load entries.
for dll in comdlg32 wininet wintrust crypt32; do
  grep -qi "DLL Name: $dll.dll" <<<"$hdr" && { echo "$dll.dll is loaded at start"; fail=1; }
  grep -qaF "$dll.dll" "$exe" || { echo "$dll.dll is not named in the program"; fail=1; }
done
# The program shows its connect window and waits for the user: close it as the user
# would, once it is there (the helper starts the program and closes that copy's window).
text=$(timeout 55 "$here/../../tools/winerun" "$close" halvenix_connect 50 "$(winepath -w "$exe")" 2>&1)
rc=$?
[ $rc = 0 ] || { echo "exit code $rc"; fail=1; }
grep -q '^exiting' <<<"$text" || { echo "no \"exiting\" line in: $text"; fail=1; }
[ $fail = 0 ] && echo "program ok"
exit $fail
