#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo router (the test peer with its live
# tables and the demo descriptor package) on loopback and the client against it,
# inside the private namespace.
#
#   bash tools/run.sh [--shot FILE.png] [--click X,Y] [--save-session] [--no-build]
#
# With a display ($DISPLAY answers), the windows show on it and the run lasts until
# the client ends. Without one (or with --shot), the same runs on the namespace's
# virtual display: the script waits for the login, the package download, the main
# window and a live table, saves a screenshot and prints where it is.
# --save-session (display only): quitting the client saves its open windows as the
# demo session (tests/peer/demo/demo-session.vor), which later runs reopen, so the
# screenshot shows a live table; without the session, --click X,Y clicks that point of
# the virtual screen (a launcher entry) once the main window is up, and without either
# the first launcher entry is clicked.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RUVELO_BUILD:-$top/build}
shot=""
save_session=0
click=""
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --shot) shot=${2:?--shot needs a file name}; shift 2 ;;
    --save-session) save_session=1; shift ;;
    --click) click=${2:?--click needs X,Y}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n 2,15p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

if [ "$do_build" = 1 ]; then
  "$top/tools/setup.sh"
  "$top/tools/build.sh"
fi

# Display or screenshot: a display is used when one is named, answers, and no
# screenshot was asked for.
ns_args=()
inside_args=(--mode shot)
if [ -z "$shot" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  ns_args=(--display "$DISPLAY")
  # The namespace runs as root (through sudo, which keeps XAUTHORITY): name the
  # display's cookie file so that root may use the display too.
  if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  inside_args=(--mode display)
  echo "run.sh: showing the windows on display $DISPLAY"
else
  shot=${shot:-$build/demo/main-window.png}
  case "$shot" in /*) ;; *) shot="$PWD/$shot" ;; esac
  mkdir -p "$(dirname "$shot")"
  inside_args+=(--shot "$shot")
  if [ "$save_session" = 1 ]; then
    echo "run.sh: --save-session needs a display (the session is saved when you quit the client)" >&2
    exit 2
  fi
  echo "run.sh: no display${DISPLAY:+ answers at $DISPLAY}: running on the virtual display, screenshot to $shot"
fi
[ "$save_session" = 0 ] || inside_args+=(--save-session)
[ -z "$click" ] || inside_args+=(--click "$click")
exec "$top/tools/ns.sh" "${ns_args[@]}" "$top/tools/run-inside.sh" "${inside_args[@]}"
