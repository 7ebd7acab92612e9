#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test inside the
# test namespace: the host build's tests natively, the Windows build's under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
"$top/tools/build.sh"
exec "$top/tools/ns.sh" "$top/tools/ctest-both.sh"
