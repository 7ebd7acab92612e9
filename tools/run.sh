#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo router (the test peer) on loopback
# and the client against it, inside the private namespace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"
"$top/tools/build.sh"
exec "$top/tools/ns.sh" "$top/tools/run-inside.sh"
