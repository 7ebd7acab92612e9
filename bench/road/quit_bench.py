#!/usr/bin/env python3
"""Quitting the program with a very wide window open: a router serves, beside the demo
package, a service whose one type has --slots slots (100,000 by default; every slot a
table column). The program logs in, the service is opened from the launcher, and once
its table has painted its first rows the main window gets Alt+F4 (WM_CLOSE). Printed:
the time from that key to the end of the process, beside the time the same window took
to open in the same run (the launcher click to its first painted rows), the reference a
quit is to be measured against: ending a window should never cost more than opening it.

Inside the test namespace only (Wine):
    tools/ns.sh python3 bench/road/quit_bench.py [--runs N] [--slots N] [--click X,Y]
Needs build/win/app/ruvelo64.exe.
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import road_bench  # noqa: E402  (the client, the peer and the cache of the main road)

PORT = road_bench.PORT + 5
CONTROL_PORT = road_bench.PORT + 6
# The wide type's router path; the demo router serves nothing there by itself.
WIDE_PATH = [90, 1]
WIDE_TITLE = "Wide List"
FIRST_ROWS = "TableWindow::firstRows"
WIDE_LOADED = "ObjectMap::loaded %d %d:" % tuple(WIDE_PATH)


def fail(text):
    print("quit_bench: " + text, file=sys.stderr)
    sys.exit(1)


def wide_package(folder, slots):
    """The demo package and one more service file: a map of `slots` number slots, each
    a visible table column. The service sorts first in the launcher."""
    shutil.copytree(road_bench.DEMO_PACKAGE, folder)
    columns = ",\n".join('{"type": "number", "name": "n%d", "id": "u%x", "width": 40}' % (i, i + 1)
                         for i in range(slots))
    text = ('[\n  {"name": "Wide", "title": "%s", "prio": 1,\n   "c": [\n'
            '     {"type": "map", "title": "Wide", "path": [%d, %d], "name": "Wide", "nameval": "n0",\n'
            '      "c": [\n%s\n      ]}\n   ]}\n]\n' % (WIDE_TITLE, WIDE_PATH[0], WIDE_PATH[1], columns))
    with open(os.path.join(folder, "wide.jg"), "w") as out:
        out.write(text)


def control(request):
    """One command on the peer's control channel (which opens once the package is read)."""
    for _ in range(600):
        try:
            s = socket.create_connection(("127.0.0.1", CONTROL_PORT), timeout=30)
            break
        except OSError:
            time.sleep(0.1)
    else:
        fail("the peer's control channel does not open")
    with s:
        s.sendall((json.dumps(request) + "\n").encode())
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    reply = json.loads(answer.decode() or "{}")
    if not reply.get("ok"):
        fail("the peer refused %s: %s" % (request.get("cmd"), reply))
    return reply


def rows(count=3):
    # A few rows with a handful of the many fields set: the rest stay at their defaults.
    return [{"u32:STD_ID": i + 1, "u32:0x1": i, "u32:0x2": 10 * i, "u32:0x3": 100 * i} for i in range(count)]


def one_run(click, limit):
    """Starts the client, opens the wide window with a launcher click once the launcher
    shows its rows, then Alt+F4 once its table painted; returns (open, quit) in seconds."""
    out = tempfile.NamedTemporaryFile(prefix="quit_bench", suffix=".log", delete=False)
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", road_bench.CLIENT, "127.0.0.1:%d" % PORT, road_bench.USER,
                             road_bench.PASSWORD], stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    text = ""
    clicked = opened = first = None
    try:
        with open(out.name, "r", errors="replace") as f:
            while opened is None:
                text += f.read()
                now = time.monotonic()
                lines = text.splitlines()
                if now - t0 > limit:
                    fail("no wide window within %.0f s; the client printed:\n%s" % (limit, text[-4000:]))
                if proc.poll() is not None:
                    fail("the client ended (exit %s):\n%s" % (proc.returncode, text[-4000:]))
                if clicked is None:
                    if any(l.startswith(road_bench.READY) for l in lines):
                        xy = [str(click[0]), str(click[1])]
                        subprocess.check_call(["xdotool", "mousemove", "--sync"] + xy)
                        subprocess.check_call(["xdotool", "mousedown", "1"])
                        time.sleep(0.2)  # the press handled: the launcher tracks the row
                        clicked = time.monotonic()
                        subprocess.check_call(["xdotool", "mouseup", "1"])
                    time.sleep(0.01)
                    continue
                if first is None and any(l.startswith(FIRST_ROWS) for l in lines):
                    first = now - clicked
                # The table painted is the wide one only once its map has loaded.
                if first is not None and any(l.startswith(WIDE_LOADED) for l in lines):
                    opened = first
                    break
                if now - clicked > limit:
                    fail("the click opened no table within %.0f s:\n%s" % (limit, text[-4000:]))
                time.sleep(0.005)
        # The main window has the keyboard (the launcher was clicked, the table opened in it).
        time.sleep(0.5)
        # QUIT_BENCH_PERF=FILE: the quit sampled by perf into FILE (a profile of where it goes).
        perf = None
        if os.environ.get("QUIT_BENCH_PERF"):
            perf = subprocess.Popen(["perf", "record", "-q", "-F", "2000", "-o", os.environ["QUIT_BENCH_PERF"],
                                     "-p", str(road_bench.client_pid(proc.pid))],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        closing = time.monotonic()
        subprocess.check_call(["xdotool", "key", "alt+F4"])
        # QUIT_BENCH_KEEP: the lines the program prints while it quits, with their times.
        with open(out.name, "r", errors="replace") as f:
            f.seek(0, 2)
            while proc.poll() is None and time.monotonic() - closing < limit:
                for line in f.read().splitlines():
                    if os.environ.get("QUIT_BENCH_KEEP"):
                        print("%7.0f ms  %s" % ((time.monotonic() - closing) * 1000, line))
                time.sleep(0.002)
        try:
            proc.wait(timeout=1)
        except subprocess.TimeoutExpired:
            fail("the program did not end within %.0f s of Alt+F4" % limit)
        quit_time = time.monotonic() - closing
        if perf:
            perf.wait()
        if proc.returncode != 0:
            with open(out.name, "r", errors="replace") as f:
                fail("the program ended with %s after Alt+F4:\n%s" % (proc.returncode, f.read()[-4000:]))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.unlink(out.name)
    return opened, quit_time


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=3, help="runs; the best of each figure is printed")
    ap.add_argument("--slots", type=int, default=100000, help="slots of the wide type (100000)")
    ap.add_argument("--click", default="470,355",
                    help="X,Y of the first launcher entry where the main window opens (as tools/run.sh)")
    a = ap.parse_args()
    if os.environ.get("RUVELO_NS") != "1" or not os.environ.get("WINEPREFIX"):
        fail("run inside the test namespace: tools/ns.sh python3 bench/road/quit_bench.py")
    if not os.path.exists(road_bench.CLIENT):
        fail("%s is not built" % road_bench.CLIENT)
    click = tuple(int(v) for v in a.click.split(","))
    limit = 120.0 + a.slots / 1000.0
    scratch = tempfile.mkdtemp(prefix="quit_bench_package")
    try:
        package = os.path.join(scratch, "package")
        wide_package(package, a.slots)
        extra = ["--control", "tcp", "--control-port", str(CONTROL_PORT)]
        with road_bench.running_peer("quit", PORT, extra, package):
            control({"cmd": "table", "path": WIDE_PATH, "rows": rows()})
            one_run(click, limit)  # Wine's services up
            best = None
            for _ in range(a.runs):
                # A window open at the last quit would be restored at the start: every run
                # starts without the session's settings (and so with a cold cache).
                road_bench.clear_cache()
                r = one_run(click, limit)
                best = r if best is None else (min(best[0], r[0]), min(best[1], r[1]))
        print("quit with a window of %d columns open: %6.0f ms from Alt+F4 to the end of the process, "
              "beside the same window's opening in the same run: %6.0f ms (launcher click to its first "
              "painted rows); quit is %.2fx the opening (goal <= 1x)" % (a.slots, best[1] * 1000, best[0] * 1000,
                                                            best[1] / max(best[0], 1e-3)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
