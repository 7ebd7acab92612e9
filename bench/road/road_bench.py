#!/usr/bin/env python3
"""The main road timed as a whole program, and the opening of a large table in it: from starting ruvelo64.exe with an address,
login and password to its main window ("MainWindow::start" on its output), against the
demo router, with an empty descriptor cache (cold) and with the cache the cold run left
(warm). Beside each figure, from the same run: the time the client's own log puts
between the start of its login and the end of its downloads (the network), and a
login alone by linkdemo.exe as a whole Wine process (the floor of process start plus
the network's login), and bench_road_parse.exe: the service files the cold run
downloaded through the JSON parser alone.

Then a launcher click on Interfaces against a demo router with 10,000 interfaces: the
time to the table window's first painted rows ("TableWindow::firstRows" on the client's
output) beside the end of the interface map's own load in the same program
("ObjectMap::loaded 20 0: N objects").

Inside the test namespace only (Wine):
    tools/ns.sh python3 bench/road/road_bench.py [--runs N] [--only road|table] [--click X,Y]
Needs build/win/app/ruvelo64.exe, build/win/api/connection/linkdemo.exe and
build/win/bench/road/bench_road_parse.exe.
"""
import argparse
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RUVELO_BUILD", os.path.join(TOP, "build"))
CLIENT = os.path.join(BUILD, "win", "app", "ruvelo64.exe")
LINKDEMO = os.path.join(BUILD, "win", "api", "connection", "linkdemo.exe")
PARSE = os.path.join(BUILD, "win", "bench", "road", "bench_road_parse.exe")
USER, PASSWORD = "admin", "demo"
# Apart from the demo port (8291), so that the benchmark and tools/run.sh never meet.
PORT = int(os.environ.get("RUVELO_BENCH_PORT", "8391"))

# The client's log lines the figures are read from, first appearance of each.
# Between the connect and the first service file loaded: the login and the downloads;
# from there to "run": the service files through the parser.
MARKS = ["ConnectWindow::onConnect", "loading", "run", "MainWindow::start"]


def fail(text):
    print("road_bench: " + text, file=sys.stderr)
    sys.exit(1)


def start_peer(log, port=PORT, extra=()):
    args = [sys.executable, os.path.join(TOP, "tests", "peer", "peer.py"), "--demo", "--quiet",
            "--user", USER, "--password", PASSWORD, "--port", str(port)] + list(extra) + [
            "--packages", os.path.join(TOP, "tests", "peer", "demo", "package"),
            "--profile", '{"sysinfo_extra": {"string:0x18": "demo"}}']
    peer = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    for _ in range(200):
        if peer.poll() is not None:
            fail("the demo router ended at start (log: %s)" % log.name)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return peer
        except OSError:
            time.sleep(0.05)
    peer.kill()
    fail("the demo router does not listen on 127.0.0.1:%d" % port)


def cache_folders():
    # The client's private data directory under the prefix's application data.
    users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    return glob.glob(os.path.join(users, "*", "**", "Zentravo"), recursive=True)


def clear_cache():
    for d in cache_folders():
        shutil.rmtree(d, ignore_errors=True)


def run_parse():
    files = []
    for d in cache_folders():
        files += glob.glob(os.path.join(d, "**", "*.jg"), recursive=True)
    if not files:
        fail("the cold run left no service files in the cache")
    out = subprocess.run(["wine", PARSE] + files, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL, universal_newlines=True)
    for line in out.stdout.splitlines():
        if line.strip().startswith("parsed:"):
            return float(line.split()[1])
    fail("bench_road_parse.exe printed no figure (exit %d):\n%s" % (out.returncode, out.stdout))


def run_client(limit=120.0):
    """Starts the client, returns {mark: seconds since start} once its main window starts."""
    out = tempfile.NamedTemporaryFile(prefix="road_bench", suffix=".log", delete=False)
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", CLIENT, "127.0.0.1:%d" % PORT, USER, PASSWORD],
                            stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    seen = {}
    text = ""
    try:
        with open(out.name, "r", errors="replace") as f:
            while "MainWindow::start" not in seen:
                chunk = f.read()
                now = time.monotonic() - t0
                text += chunk
                for line in text.splitlines():
                    for m in MARKS:
                        if m not in seen and (line == m or line.startswith(m + " ")):
                            seen[m] = now
                if now > limit:
                    fail("no main window within %.0f s; the client printed:\n%s" % (limit, text))
                if proc.poll() is not None and "MainWindow::start" not in seen:
                    fail("the client ended (exit %s) before its main window:\n%s" % (proc.returncode, text))
                time.sleep(0.005)
    finally:
        proc.kill()
        proc.wait()
        if os.environ.get("ROAD_BENCH_KEEP"):
            print(text)
        os.unlink(out.name)
    return seen


# The second benchmark: a launcher click to the first painted rows of a table of
# TABLE_ROWS generated interfaces (the demo's own six and the rest idle VLANs), beside the
# end of the interface map's own load in the same program ("ObjectMap::loaded 20 0").
TABLE_ROWS = 10000
INTERFACES = "ObjectMap::loaded 20 0:"
FIRST_ROWS = "TableWindow::firstRows"


def cpu_seconds(pid):
    """User and system CPU time a process has used so far (0 when it is gone)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def open_table(port, click, limit=120.0, peer=None):
    """Starts the client against the router with the generated table, clicks its first
    launcher entry (Interfaces) once the main window has started (again while no table
    window answers: the launcher may not be on screen yet), and returns (click to the
    first painted rows, click to the map's whole load, rows at the first paint, rows
    loaded, the demo router's CPU time and the client's from the click to the load's
    end) in seconds and counts."""
    cpu = {}
    out = tempfile.NamedTemporaryFile(prefix="road_bench_table", suffix=".log", delete=False)
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", CLIENT, "127.0.0.1:%d" % port, USER, PASSWORD],
                            stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    text = ""
    clicked = None
    first = loaded = None
    try:
        with open(out.name, "r", errors="replace") as f:
            while first is None or loaded is None:
                text += f.read()
                now = time.monotonic()
                lines = text.splitlines()
                if now - t0 > limit:
                    fail("no table within %.0f s; the client printed:\n%s" % (limit, text))
                if proc.poll() is not None:
                    fail("the client ended (exit %s):\n%s" % (proc.returncode, text))
                if "MainWindow::start" not in lines:
                    time.sleep(0.005)
                    continue
                if clicked is None and any(l.startswith(INTERFACES) for l in lines):
                    fail("the interface map loaded before the click; nothing to time:\n" + text)
                if clicked is None or (not any(l.startswith(FIRST_ROWS) for l in lines) and
                                       now - clicked > 3.0):
                    subprocess.check_call(["xdotool", "mousemove", str(click[0]), str(click[1]),
                                           "click", "1"])
                    clicked = time.monotonic()
                    cpu["peer"] = cpu_seconds(peer.pid) if peer else 0.0
                    cpu["client"] = cpu_seconds(proc.pid)
                for l in lines:
                    if first is None and l.startswith(FIRST_ROWS):
                        first = (now - clicked, int(l.split()[1]))
                    if loaded is None and l.startswith(INTERFACES):
                        loaded = (now - clicked, int(l.split()[-2]))
                        cpu["peer"] = (cpu_seconds(peer.pid) if peer else 0.0) - cpu["peer"]
                        cpu["client"] = cpu_seconds(proc.pid) - cpu["client"]
                time.sleep(0.002)
    finally:
        proc.kill()
        proc.wait()
        if os.environ.get("ROAD_BENCH_KEEP"):
            print(text)
        os.unlink(out.name)
    return first[0], loaded[0], first[1], loaded[1], cpu["peer"], cpu["client"]


def span(seen, a, b):
    if a in seen and b in seen:
        return (seen[b] - seen[a]) * 1000
    return float("nan")


def run_linkdemo():
    t0 = time.monotonic()
    rc = subprocess.call(["wine", LINKDEMO, "127.0.0.1:%d" % PORT, USER, PASSWORD],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    if rc != 0:
        fail("linkdemo.exe could not log in (exit %d)" % rc)
    return time.monotonic() - t0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=3, help="runs of each, the best is printed")
    ap.add_argument("--click", default="470,355",
                    help="X,Y of the first launcher entry where the main window opens (as tools/run.sh)")
    ap.add_argument("--only", choices=("road", "table"), help="run only one of the two benchmarks")
    ap.add_argument("--rows", type=int, default=TABLE_ROWS,
                    help="rows of the generated table (%d; 100000 for a big table's load)" % TABLE_ROWS)
    a = ap.parse_args()
    if os.environ.get("RUVELO_NS") != "1" or not os.environ.get("WINEPREFIX"):
        fail("run inside the test namespace: tools/ns.sh python3 bench/road/road_bench.py")
    for p in (CLIENT, LINKDEMO, PARSE):
        if not os.path.exists(p):
            fail("%s is not built" % p)
    if a.only != "table":
        road(a)
    if a.only != "road":
        table(a)


def table(a):
    click = tuple(int(v) for v in a.click.split(","))
    log = open(os.path.join(tempfile.gettempdir(), "road_bench_table_peer.log"), "w")
    port = PORT + 1
    rows = a.rows
    peer = start_peer(log, port, ["--demo-rows", str(rows - 6)])
    try:
        # A big table loads for long: its runs wait as long as it takes.
        limit = 120.0 + rows / 1000.0 * 3
        open_table(port, click, limit, peer)  # the cache filled, Wine's services up
        best = None
        for _ in range(a.runs):
            r = open_table(port, click, limit, peer)
            if best is None or r[0] < best[0]:
                best = r
        print("launcher click to the first painted rows of a %d-row table: %6.0f ms (%d rows then), "
              "beside the map's own whole load in the same run: %6.0f ms (%d objects; the first rows "
              "show at %.0f%% of it)"
              % (rows, best[0] * 1000, best[2], best[1] * 1000, best[3], 100 * best[0] / best[1]))
        # The demo router is one Python process: what it spends serving the rows is a
        # floor no client reaches below; the client's own CPU time shows its share.
        print("  in that load: the demo router's CPU time %6.0f ms, the client's %6.0f ms; the whole load is "
              "%.2fx the router's own (goal <= 2x)" % (best[4] * 1000, best[5] * 1000, best[1] / max(best[4], 1e-3)))
    finally:
        peer.kill()
        peer.wait()
        log.close()


def road(a):
    log = open(os.path.join(tempfile.gettempdir(), "road_bench_peer.log"), "w")
    peer = start_peer(log)
    try:
        run_linkdemo()  # Wine's own services up before anything is timed
        login = min(run_linkdemo() for _ in range(a.runs))
        for name, cold in (("cold cache", True), ("warm cache", False)):
            best = None
            for _ in range(a.runs):
                if cold:
                    clear_cache()
                s = run_client()
                if best is None or s["MainWindow::start"] < best["MainWindow::start"]:
                    best = s
            total = best["MainWindow::start"] * 1000
            net = span(best, "ConnectWindow::onConnect", "loading")
            parse = span(best, "loading", "run")
            print("connect to main window, %s: %6.0f ms   (in its log: login and downloads %5.0f ms, "
                  "service files loaded %5.0f ms; linkdemo.exe login as a whole process: %5.0f ms)"
                  % (name, total, net, parse, login * 1000))
            if cold:
                print("  the same service files through the parser alone: %.3f ms" % run_parse())
    finally:
        peer.kill()
        peer.wait()
        log.close()


if __name__ == "__main__":
    main()
