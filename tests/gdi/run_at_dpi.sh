#!/usr/bin/env bash
# run_at_dpi.sh DPI PROGRAM [ARGS...]: runs a Windows test program with the display set to
# DPI, in a private copy of the test prefix with its own wineserver, so tests running in
# parallel in the shared prefix keep 96 DPI. Runs inside the test namespace (tools/ns.sh).
set -euo pipefail
dpi=$1
shift
. "$(dirname "$0")/../harness/private_prefix.sh" run_at_dpi.sh

# Wine reads the DPI from either key when its server starts: both are written straight
# into the copied registry files, so no server runs here before the test's own (starting
# and waiting out one more takes long on a busy machine and waits on every process of it).
/usr/bin/python3 - "$WINEPREFIX" "$dpi" <<'PY'
import sys
prefix, dpi = sys.argv[1], int(sys.argv[2])
value = '"LogPixels"=dword:%08x' % dpi
for name, key in (("user.reg", r"Control Panel\\Desktop"),
                  ("system.reg", r"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts")):
    path = "%s/%s" % (prefix, name)
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    header = "[%s]" % key
    at = next((i for i, l in enumerate(lines) if l == header or l.startswith(header + " ")), None)
    if at is None:
        lines += [header, value, ""]
    else:
        end = next((i for i in range(at + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        body = [l for l in lines[at + 1:end] if not l.startswith('"LogPixels"=')]
        lines[at + 1:end] = body[:1] + [value] + body[1:] if body[:1] and body[0].startswith("#time=") else [value] + body
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(lines))
PY

RUVELO_TEST_DPI=$dpi wine "$@"
