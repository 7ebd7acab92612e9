#!/usr/bin/python3
"""Waits, through the peer's control channel, for the demo's next state: the
steps of tools/run-inside.sh. Each step waits for what the router sees of the
client, never for a fixed time, and gives up after its time limit with a clear
message (exit status 1 for a time-out, 2 for a failure such as a refused
login or a router that does not answer).

  demo_wait.py --control HOST:PORT mark
      prints the newest event number (later steps look only past it)
  demo_wait.py --control HOST:PORT [--since N] [--timeout S] [--quiet] STEP
      login        a client logged in (a refused login fails at once)
      index        the client fetched the package index "list"
      main-window  the main window subscribed to the router clock {24, 0}
      table        a client subscribed to the interface table {20, 0}
"""
import argparse
import json
import socket
import sys
import time

CMD_SUBSCRIBE = 0xFE0012
STEPS = {
    "login": "logged in to the demo router",
    "index": "fetched the descriptor package index",
    "main-window": "opened its main window (subscribed to the router clock)",
    "table": "opened a live table (subscribed to the interface list)",
}


class Control:
    def __init__(self, address, timeout):
        host, port = address.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=timeout + 10)
        self.file = self.sock.makefile("rwb")

    def ask(self, **req):
        self.file.write((json.dumps(req) + "\n").encode())
        self.file.flush()
        line = self.file.readline()
        if not line:
            raise ConnectionError("the demo router closed its control channel")
        return json.loads(line)


def newest(ctl):
    evs = ctl.ask(cmd="events", since=0).get("events", [])
    return evs[-1]["seq"] if evs else 0


def wait_event(ctl, since, deadline, **req):
    """Waits in slices of at most a second, so the limit holds to the second."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        r = ctl.ask(cmd="wait", since=since, timeout_ms=int(min(left, 1.0) * 1000), **req)
        if r.get("ok"):
            return r["event"]


def step(ctl, name, since, deadline):
    if name == "login":
        ev = wait_event(ctl, since, deadline, event="login")
        if ev is not None and not ev.get("ok"):
            return "the login was refused (user %r): wrong user or password" % ev.get("user")
        return None if ev else "timeout"
    if name == "index":
        while time.monotonic() < deadline:
            for kind in ("file_request", "file_open"):
                evs = ctl.ask(cmd="events", event=kind, since=since).get("events", [])
                if any(e.get("name") == "list" for e in evs):
                    return None
            time.sleep(0.2)
        return "timeout"
    if name == "main-window":
        ev = wait_event(ctl, since, deadline, event="message", path=[24, 0], cmd_value=CMD_SUBSCRIBE)
        return None if ev else "timeout"
    if name == "table":
        while time.monotonic() < deadline:
            r = ctl.ask(cmd="table_state", path=[20, 0])
            if r.get("ok") and r.get("subscribers"):
                return None
            time.sleep(0.2)
        return "timeout"
    raise SystemExit("unknown step %r" % name)


def main(argv=None):
    ap = argparse.ArgumentParser(description="waits for the demo's next state")
    ap.add_argument("--control", required=True, help="HOST:PORT of the peer's control channel")
    ap.add_argument("--since", type=int, default=0, help="look only at events after this one")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds")
    ap.add_argument("--quiet", action="store_true", help="no message on a timeout")
    ap.add_argument("step", choices=["mark"] + sorted(STEPS))
    args = ap.parse_args(argv)
    try:
        ctl = Control(args.control, args.timeout)
        if args.step == "mark":
            print(newest(ctl))
            return 0
        deadline = time.monotonic() + args.timeout
        err = step(ctl, args.step, args.since, deadline)
    except (OSError, ValueError) as e:
        print("demo: cannot ask the demo router (%s): %s" % (args.control, e), file=sys.stderr)
        return 2
    if err == "timeout":
        if not args.quiet:
            print("demo: the client has not %s within %g s" % (STEPS[args.step], args.timeout),
                  file=sys.stderr)
        return 1
    if err:
        print("demo: %s" % err, file=sys.stderr)
        return 2
    print("demo: the client has %s" % STEPS[args.step])
    return 0


if __name__ == "__main__":
    sys.exit(main())
