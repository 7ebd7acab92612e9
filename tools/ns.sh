#!/usr/bin/env bash
# ns.sh COMMAND...: runs COMMAND inside a private network namespace that has only
# loopback and a private mount namespace (tests may mount small file systems that
# nobody outside sees and that go away with the namespace), with an Xvfb display and the project's Wine prefix ($RUVELO_BUILD/win/wineprefix)
# whose wineserver is started here, inside the namespace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  # One session per build folder: a second one would share the first one's wineserver
  # (its socket lives under /tmp, which both see) and end it with its own clean-up,
  # taking every program of the first session with it. The lock is held by flock
  # itself (-o: not by the programs of the session, which may outlive it).
  lock="${RUVELO_BUILD:-$top/build}/win/.ns.lock"
  mkdir -p "$(dirname "$lock")"
  if ! flock -n "$lock" true; then
    echo "ns.sh: another session uses this build's Wine prefix; waiting for it to end" >&2
  fi
  # Without address randomisation: Wine places its shared user data at a fixed address
  # low in memory, and the kernel may start the loader's heap right there; about one
  # Wine program in two thousand then ended at once with exit code 1 ("failed to map
  # the shared user data") before it ran a line of its own. Everything started in the
  # namespace inherits this.
  exec $sudo flock -o "$lock" unshare -n -m -- setarch "$(uname -m)" -R "$0" --inside "$@"
fi
shift
ip link set lo up

# RUVELO_BUILD picks the build folder (default build/); each has its own prefix, so
# two test runs at once never share a wineserver.
build=${RUVELO_BUILD:-$top/build}
export RUVELO_BUILD="$build"
export WINEPREFIX="$build/win/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers: they would wait for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

# "ns.sh --display :0 COMMAND..." shows the windows on that display (a local one: its
# socket is a file, which the private network namespace still reaches) instead of
# a private Xvfb display.
host_display=""
if [ "${1:-}" = --display ]; then
  host_display=${2:?ns.sh: --display needs a display}
  shift 2
fi
xvfb_log=$(mktemp)
xvfb_pid=""
if [ -n "$host_display" ]; then
  export DISPLAY="$host_display"
else
  dfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$dfile" >"$xvfb_log" 2>&1 &
  xvfb_pid=$!
  display=""
  for _ in $(seq 200); do
    display=$(tr -dc 0-9 <"$dfile")
    [ -n "$display" ] && break
    sleep 0.05
  done
  rm -f "$dfile"
  [ -n "$display" ] || { echo "ns.sh: Xvfb did not start" >&2; cat "$xvfb_log" >&2; exit 1; }
  export DISPLAY=":$display"
fi

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -f "$xvfb_log"
}
trap cleanup EXIT

wineserver -p
wine wineboot >/dev/null 2>&1 || true
# Wine draws caption buttons, scroll arrows and check marks from its symbol font. The
# font comes with Debian's fonts-wine, but Wine only takes it from the prefix's own
# font folder: without it every caption shows letters instead of the button symbols.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ -d "$fonts" ]; then
  cmp -s "$marlett" "$fonts/marlett.ttf" || cp "$marlett" "$fonts/marlett.ttf"
elif [ ! -f "$fonts/marlett.ttf" ]; then
  echo "ns.sh: $marlett is missing (tools/setup.sh installs fonts-wine): caption buttons will show letters" >&2
fi
# A crashing program must end at once with what it printed, not wait for an answer.
# "Auto" 0 does not mean "no debugger": it makes the fault ask in a message box
# whether to debug, which nobody answers on the test display. "Auto" 1 starts the
# debugger without asking; winedbg --auto prints the fault's backtrace into the
# program's output and ends the program (no crash dialog either).
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d 'winedbg --auto %ld %ld' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
# Windows live in a virtual desktop: without an X window manager, focus and
# activation then behave as on Windows and hiding a window waits for nobody.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d ruvelo /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v ruvelo /t REG_SZ /d 1280x1024 /f >/dev/null 2>&1
# Let the server write the new prefix's registry to disk and end its first-start
# processes, so tests that copy the prefix find it whole, then start it again.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p
# One program holds the virtual desktop for the whole session: between two screen tests
# Wine would close it, and a test arriving while it closes finds no desktop to work on.
keeper="$build/win/tests/toolkit/desktop_keeper.exe"
if [ -f "$keeper" ]; then
  wine "$keeper" </dev/null >/dev/null 2>&1 &
fi
export RUVELO_NS=1
"$@"
