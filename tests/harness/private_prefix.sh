# Sourced by test scripts that run a Windows program in a private copy of the test
# prefix (a registry of their own, a fresh data folder), with its own wineserver:
#   . tests/harness/private_prefix.sh NAME
# Refuses to run outside the test namespace; points WINEPREFIX at the copy, keeps the
# shared prefix in $shared, and removes the copy (and ends its server) on exit.
if [ "${RUVELO_NS:-}" != 1 ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "$1: not inside the test namespace (use tools/ns.sh)" >&2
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
