#!/usr/bin/env bash
# save_failures.sh ROOT FIXTURE [RUNNER] PROGRAM: runs the settings tests' save
# failure cases against two small file systems mounted for the run: a full one
# (a 64 KiB tmpfs) and a read-only one, each holding a copy of FIXTURE as the
# settings file to keep. ROOT prefixes the paths the program sees ("Z:" under
# Wine). Mounts need the test namespace (tools/ns.sh: root, a private mount
# namespace that also holds the Wine server).
set -euo pipefail
root=$1
fixture=$2
shift 2
if [ "${RUVELO_NS:-}" != 1 ] || [ "$(id -u)" != 0 ]; then
  echo "save_failures.sh: needs the test namespace (tools/ns.sh) as root" >&2
  exit 1
fi
work=$(mktemp -d)
cleanup() {
  umount "$work/full" 2>/dev/null || true
  umount "$work/ro" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/full" "$work/ro"
mount -t tmpfs -o size=64k tmpfs "$work/full"
mount -t tmpfs -o size=64k tmpfs "$work/ro"
cp "$fixture" "$work/full/settings.cfg.vor"
cp "$fixture" "$work/ro/settings.cfg.vor"
mount -o remount,ro "$work/ro"
export RUVELO_FULL_DISK_FILE="$root$work/full/settings.cfg.vor"
export RUVELO_READ_ONLY_FILE="$root$work/ro/settings.cfg.vor"
"$@" --gtest_filter='SaveFailure.*'
# Nothing may be left beside the kept file.
left=$(ls -A "$work/full" "$work/ro" | grep -v -e '^settings.cfg.vor$' -e '^$' -e ':$' || true)
if [ -n "$left" ]; then
  echo "save_failures.sh: files left behind: $left" >&2
  exit 1
fi
