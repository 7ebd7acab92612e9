#!/usr/bin/env bash
# Inside the namespace (tools/run.sh starts it): the demo router on loopback port 8291
# with its live tables and the demo descriptor package, a login check with linkdemo.exe,
# then ruvelo64.exe against the demo router.
#
#   run-inside.sh --mode display|shot [--shot FILE.png] [--save-session] [--session FILE.vor]
#                 [--click X,Y] [--client COMMAND]
#
# display: the client runs until it ends, and so do the copies it hands its session to
# (a Disconnect shows the connect window in a new process). shot: each step waits, up to its time limit,
# for what the demo router sees of the client (login, package index, main window, a
# live table), then the screen is saved to FILE.png. --session names the session file
# (default tests/peer/demo/demo-session.vor) that the client reopens its windows from;
# without one, --click X,Y clicks that point of the screen (a launcher entry) once the
# main window is up, and the table step waits for the table it opens.
# --client runs COMMAND ADDRESS USER PASSWORD [SESSION] instead of ruvelo64.exe (a dry
# run of the steps: tests/peer/demo/standin_client.py).
# RUVELO_USER and RUVELO_PASSWORD (admin, demo) are the demo login; RUVELO_DEMO_PORT the
# router port (8291; its control channel listens on the next port).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RUVELO_BUILD:-$top/build}
user=${RUVELO_USER:-admin}
password=${RUVELO_PASSWORD:-demo}
port=${RUVELO_DEMO_PORT:-8291}
control=$((port + 1))
mode=display
shot=""
save_session=0
session="$top/tests/peer/demo/demo-session"
client_cmd=()
click=""
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) mode=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    --save-session) save_session=1; shift ;;
    --session) session=${2%.vor}; shift 2 ;;
    --click) click=$2; shift 2 ;;
    --client) read -r -a client_cmd <<<"$2"; shift 2 ;;
    *) echo "run-inside.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ "$mode" = display ] || [ -n "$shot" ] || { echo "run-inside.sh: --mode shot needs --shot FILE" >&2; exit 2; }

peer_py="$top/tests/peer/peer.py"
package="$top/tests/peer/demo/package"
wait_py=(/usr/bin/python3 "$top/tests/peer/demo/demo_wait.py" --control "127.0.0.1:$control")
logs="$build/demo"
mkdir -p "$logs"
peer_log="$logs/peer.log"
client_log="$logs/ruvelo64.log"

fail() {
  echo "run: $*" >&2
  exit 1
}

# 1. The demo router. Serving the package needs the peer's --packages; a peer without
# it still serves the tables (the client then finds no descriptors to load).
peer_args=(--demo --quiet --user "$user" --password "$password" --port "$port"
           --control tcp --control-port "$control")
peer_help=$(/usr/bin/python3 "$peer_py" --help)
if [[ "$peer_help" == *--packages* ]]; then
  peer_args+=(--packages "$package" --profile '{"sysinfo_extra": {"string:0x18": "demo"}}')
else
  echo "run: this peer cannot serve descriptor packages yet (no --packages): the client will find none" >&2
fi
/usr/bin/python3 "$peer_py" "${peer_args[@]}" >"$peer_log" 2>&1 &
peer=$!
client=""
copy=""
cleanup() {
  # Killing the wrapper leaves the Windows program running: it would lose its router
  # when the router goes, hand its session to a new copy, and that copy's windows would
  # take the focus from whatever runs next. End the program first, then the router.
  if [ -n "$client" ] && [[ "$client_name" == *.exe ]]; then
    wine taskkill /f /im "$client_name" >/dev/null 2>&1 || true
  fi
  [ -z "$client" ] || kill "$client" 2>/dev/null || true
  kill "$peer" 2>/dev/null || true
  [ -z "$copy" ] || rm -rf "$copy"
}
trap cleanup EXIT
up=0
for _ in $(seq 100); do
  kill -0 "$peer" 2>/dev/null || { cat "$peer_log" >&2; fail "the demo router ended at start (log above)"; }
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$control") 2>/dev/null; then
    up=1
    break
  fi
  sleep 0.1
done
[ "$up" = 1 ] || fail "the demo router is not listening on 127.0.0.1:$port after 10 s (log: $peer_log)"
echo "== demo router on 127.0.0.1:$port, user $user (log: $peer_log)"

# 2. A login from the link layer alone: the router and the login work.
echo "== linkdemo.exe 127.0.0.1:$port $user"
"$top/tools/winerun" "$build/win/api/connection/linkdemo.exe" "127.0.0.1:$port" "$user" "$password" ||
  fail "linkdemo.exe could not log in to the demo router (exit $?)"

# 3. The client. With address, login and password its connect window fills its form
# and connects by itself. With the demo session, the main window reopens the windows
# saved in it (a live table).
mark=$("${wait_py[@]}" mark) || fail "the demo router's control channel does not answer"
args=("127.0.0.1:$port" "$user" "$password")
if [ "$save_session" = 1 ]; then
  args+=("$(winepath -w "$session")")
  echo "== quitting the client saves its open windows to $session.vor"
elif [ -f "$session.vor" ]; then
  copy=$(mktemp -d)
  cp "$session.vor" "$copy/demo-session.vor"
  args+=("$(winepath -w "$copy/demo-session")")
fi
[ "${#client_cmd[@]}" != 0 ] || client_cmd=("$top/tools/winerun" "$build/win/app/ruvelo64.exe")
client_name=$(basename "${client_cmd[-1]}")
echo "== $client_name ${args[0]} $user"
# Whether a client process of this run is still there: a process of this Wine prefix
# (the stand-in runs beside it with the same environment) whose program is the
# client's, by its first arguments or, for a copy the client started itself (its
# command line is the program's own short one), by the program file it has mapped.
# A Disconnect or a lost connection hands the session to such a copy, and the first
# process then ends.
client_running() {
  local proc argv0 argv1
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" != "$$" ] || continue
    # Redirections apply left to right: stderr goes first, so that a process that ended
    # or has no environment (a zombie, a kernel thread) is passed over in silence.
    tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qxF "WINEPREFIX=${WINEPREFIX:-}" || continue
    argv0="" argv1=""
    { read -r -d '' argv0 && read -r -d '' argv1; } 2>/dev/null <"$proc/cmdline"
    argv0=${argv0//\\//}
    argv1=${argv1//\\//}
    if [ "$(basename -- "${argv0:-/}")" = "$client_name" ] || [ "$(basename -- "${argv1:-/}")" = "$client_name" ] ||
      grep -qF "/$client_name" "$proc/maps" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}
if [ "$mode" = display ]; then
  rc=0
  "${client_cmd[@]}" "${args[@]}" || rc=$?
  # The run, and the router with it, lasts until the last client process ends.
  while client_running; do
    sleep 1
  done
  exit $rc
fi
"${client_cmd[@]}" "${args[@]}" >"$client_log" 2>&1 &
client=$!

# Waits for one step, a second at a time, while the client runs.
step() {
  local name=$1 limit=$2 what=$3 rc deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    rc=0
    # The main window says so in the client's log before the router sees anything of it.
    if [ "$name" = main-window ] && grep -q '^MainWindow::start' "$client_log" 2>/dev/null; then
      return 0
    fi
    "${wait_py[@]}" --since "$mark" --timeout 1 --quiet "$name" || rc=$?
    [ "$rc" = 0 ] && return 0
    [ "$rc" = 1 ] || fail "stopped at the step \"$name\" (see above)"
    if ! kill -0 "$client" 2>/dev/null; then
      rc=0
      wait "$client" || rc=$?
      cat "$client_log" >&2
      fail "$client_name ended (exit $rc) before it $what (its output above)"
    fi
  done
  fail "$client_name has not $what within $limit s (output: $client_log, router: $peer_log)"
}
step login 60 "logged in to the demo router"
if [[ " ${peer_args[*]} " == *" --packages "* ]]; then
  step index 60 "fetched the descriptor package index"
fi
step main-window 120 "opened its main window"
# The main window's title reads the router's identity, version and board from the
# System items once they are loaded.
if [ "$mode" = shot ] && [ "$client_name" = ruvelo64.exe ]; then
  deadline=$((SECONDS + 60))
  until xdotool search --name "@127\.0\.0\.1:[0-9]+ \(.+\) - RuVelo \(64bit\) v.+ on " >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      for w in $(xdotool search --name 'RuVelo' 2>/dev/null); do echo "window: $(xdotool getwindowname "$w")"; done
      fail "the main window's title never showed the router's identity and board"
    fi
    sleep 1
  done
  echo "== main window title: $(xdotool getwindowname "$(xdotool search --name ' - RuVelo \(64bit\) v' | head -1)")"
fi
if [ -f "$session.vor" ]; then
  step table 60 "opened a live table from the demo session"
elif [ -n "$click" ]; then
  [[ "$click" =~ ^[0-9]+,[0-9]+$ ]] || fail "--click wants X,Y in screen pixels, not $click"
  xdotool mousemove "${click%,*}" "${click#*,}" click 1 || fail "xdotool could not click at $click"
  step table 60 "opened a live table after the click at $click"
else
  # Where the main window first opens on the virtual display, its first launcher entry
  # (Interfaces) stands here.
  echo "== clicking the first launcher entry (no demo session, no --click)"
  xdotool mousemove 470 355 click 1 || fail "xdotool could not click the launcher"
  step table 60 "opened a live table after a click on its first launcher entry"
fi
import -window root "$shot" || fail "could not save the screenshot to $shot"
echo "== screenshot: $shot"
