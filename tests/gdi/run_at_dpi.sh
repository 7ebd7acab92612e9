#!/usr/bin/env bash
# run_at_dpi.sh DPI PROGRAM [ARGS...]: runs a Windows test program with the display set to
# DPI, in a private copy of the test prefix with its own wineserver, so tests running in
# parallel in the shared prefix keep 96 DPI. Runs inside the test namespace (tools/ns.sh).
set -euo pipefail
dpi=$1
shift
if [ "${RUVELO_NS:-}" != 1 ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "run_at_dpi.sh: not inside the test namespace (use tools/ns.sh)" >&2
  exit 125
fi
shared=$WINEPREFIX
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
# The registry is copied (it is what changes); the Windows folder is hard-linked, which is
# instant and which Wine only reads here.
cp -a "$shared"/*.reg "$WINEPREFIX"/
[ -e "$shared/.update-timestamp" ] && cp -a "$shared/.update-timestamp" "$WINEPREFIX"/
cp -a "$shared/dosdevices" "$WINEPREFIX"/
cp -al "$shared/drive_c" "$WINEPREFIX"/

# Wine reads the DPI from either key when a process starts; set both, then restart the
# server so nothing started at the old DPI lingers.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
wineserver -k >/dev/null 2>&1 || true

RUVELO_TEST_DPI=$dpi wine "$@"
