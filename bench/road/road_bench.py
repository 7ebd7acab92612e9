#!/usr/bin/env python3
"""The main road timed as a whole program, and the opening of a large table in it: from starting ruvelo64.exe with an address,
login and password to its main window of use: the launcher's first painted rows
("Launcher::firstRows" on its output; "MainWindow::start" comes before the router's
services fill it), against the demo router, with an empty descriptor cache (cold) and with the cache the cold run left
(warm). Beside each figure, from the same run: the time the client's own log puts
between the start of its login and the end of its downloads (the network), the floor:
linkdemo.exe --window as a whole Wine process, which shows a plain window (as every
windowed program does before it is of use) and logs in, and ends once both are done
(Wine's process start, the window system's start and one painted window, and the
network's login, the window painting while the login waits on the router), beside it
the login alone without a window (linkdemo.exe as a console program), and
bench_road_parse.exe: the service files the cold run downloaded through the JSON parser
alone. Goal: connect to main window within 1.5x the floor. The floor and the two starts
are run in turns, the best of each printed.

Then a launcher click on Interfaces against a demo router with 10,000 interfaces, once
the launcher shows its rows: the time from the click (the button's release, which
opens the entry) to the table window's first painted rows ("TableWindow::firstRows" on
the client's output) beside the end of the interface map's own load in the same program
("ObjectMap::loaded 20 0: N objects").

Then the program's peak memory (the resident peak of its process, Wine's own part
included) after login (once the launcher shows rows) and after a table of 100,000
interfaces has loaded.

Inside the test namespace only (Wine):
    tools/ns.sh python3 bench/road/road_bench.py [--runs N] [--only road|table|memory] [--click X,Y]
Needs build/win/app/ruvelo64.exe, build/win/api/connection/linkdemo.exe and
build/win/bench/road/bench_road_parse.exe.
"""
import argparse
import contextlib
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
MARKS = ["ConnectWindow::onConnect", "loading", "run", "MainWindow::start", "Launcher::firstRows"]
# The main window is of use once its launcher shows the router's services.
READY = "Launcher::firstRows"


def fail(text):
    print("road_bench: " + text, file=sys.stderr)
    sys.exit(1)


DEMO_PACKAGE = os.path.join(TOP, "tests", "peer", "demo", "package")


def realistic_package(folder, services=300):
    """A package of the size a router serves (hundreds of KB of descriptors): the demo's
    own files and, beside them, service files of `services` list services, ten to a file,
    each a map of the kinds a router's descriptors are made of. Returns its size in bytes."""
    shutil.copytree(DEMO_PACKAGE, folder)
    kinds = [
        '{"type": "string", "name": "Name %d", "id": "s%d", "width": 100, "min": 1, "max": 63}',
        '{"type": "number", "name": "Count %d", "id": "u%d", "max": 65535, "def": 1, "width": 60}',
        '{"type": "ipaddr", "name": "Address %d", "id": "u%d", "width": 100}',
        '{"type": "enm", "name": "Mode %d", "id": "u%d", "width": 90, "values": {"type": "static", '
        '"map": ["none", "auto", "manual", "static", "dynamic"]}}',
        '{"type": "bool", "name": "Option %d", "id": "b%d"}',
        '{"type": "interval", "name": "Timeout %d", "id": "u%d", "def": 60}',
        '{"type": "string", "name": "Comment %d", "id": "s%d", "width": 150}',
    ]
    for f in range(services // 10):
        items = []
        for k in range(10):
            n = f * 10 + k
            slots = [kinds[i % len(kinds)] % (i, 10 + i) for i in range(18)]
            items.append(
                '  {"group": "Group %d", "name": "Service %d", "title": "Service %d List", "prio": %d,\n'
                '   "c": [\n     {"type": "map", "title": "Item %d", "path": [%d, %d], "name": "Item", '
                '"nameval": "Name 0",\n      "c": [\n        ' % (f, n, n, 1000 + n, n, 300 + f, k) +
                ",\n        ".join(slots + ['{"type": "enable"}', '{"type": "invalid"}', '{"type": "dynamic"}',
                                            '{"type": "comment", "name": "Comment"}']) +
                "\n      ]}\n   ]}")
        with open(os.path.join(folder, "svc%02d.jg" % f), "w") as out:
            out.write("[\n" + ",\n\n".join(items) + "\n]\n")
    return sum(os.path.getsize(p) for p in glob.glob(os.path.join(folder, "*.jg")))


def start_peer(log, port=PORT, extra=(), package=DEMO_PACKAGE):
    args = [sys.executable, os.path.join(TOP, "tests", "peer", "peer.py"), "--demo", "--quiet",
            "--user", USER, "--password", PASSWORD, "--port", str(port)] + list(extra) + [
            "--packages", package,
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


@contextlib.contextmanager
def running_peer(name, port=PORT, extra=(), package=DEMO_PACKAGE):
    """A demo router for the time of a with-block; its log in the temporary folder."""
    log = open(os.path.join(tempfile.gettempdir(), "road_bench_%s_peer.log" % name), "w")
    peer = start_peer(log, port, extra, package)
    try:
        yield peer
    finally:
        peer.kill()
        peer.wait()
        log.close()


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
    """Starts the client, returns {mark: seconds since start} once its launcher shows rows."""
    out = tempfile.NamedTemporaryFile(prefix="road_bench", suffix=".log", delete=False)
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", CLIENT, "127.0.0.1:%d" % PORT, USER, PASSWORD],
                            stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    seen = {}
    text = ""
    try:
        with open(out.name, "r", errors="replace") as f:
            while READY not in seen:
                chunk = f.read()
                now = time.monotonic() - t0
                text += chunk
                for line in text.splitlines():
                    for m in MARKS:
                        if m not in seen and (line == m or line.startswith(m + " ")):
                            seen[m] = now
                if now > limit:
                    fail("no main window within %.0f s; the client printed:\n%s" % (limit, text))
                if proc.poll() is not None and READY not in seen:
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


def open_table(port, click, limit=120.0, peer=None, memory=None):
    """Starts the client against the router with the generated table, clicks its first
    launcher entry (Interfaces) once the launcher shows its rows, and returns (click to
    the first painted rows, click to the map's whole load, rows at the first paint, rows
    loaded, the demo router's CPU time and the client's from the click to the load's
    end) in seconds and counts; with `memory` (a dict) also the process's peak memory
    after login ("login") and after the whole load ("table"). The clock starts before
    the button's release is sent (the launcher opens an entry on the release; the
    pointer's move and the press are done before it), so the time the sending takes
    counts against the client, never for it; a click that opens nothing fails the run
    rather than being sent again, which would restart the clock after the work had
    begun."""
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
                if not any(l.startswith(READY) for l in lines):
                    time.sleep(0.005)
                    continue
                if clicked is None:
                    if memory is not None:
                        memory["login"] = peak_mib(proc.pid)
                    if any(l.startswith(INTERFACES) for l in lines):
                        fail("the interface map loaded before the click; nothing to time:\n" + text)
                    xy = [str(click[0]), str(click[1])]
                    subprocess.check_call(["xdotool", "mousemove", "--sync"] + xy)
                    subprocess.check_call(["xdotool", "mousedown", "1"])
                    time.sleep(0.2)  # the press handled: the launcher tracks the row
                    clicked = time.monotonic()
                    cpu["peer"] = cpu_seconds(peer.pid) if peer else 0.0
                    cpu["client"] = cpu_seconds(proc.pid)
                    subprocess.check_call(["xdotool", "mouseup", "1"])
                    continue
                if now - clicked > 30.0 and first is None:
                    fail("the click opened no table within 30 s:\n" + text)
                for l in lines:
                    if first is None and l.startswith(FIRST_ROWS):
                        first = (now - clicked, int(l.split()[1]))
                    if loaded is None and l.startswith(INTERFACES):
                        loaded = (now - clicked, int(l.split()[-2]))
                        cpu["peer"] = (cpu_seconds(peer.pid) if peer else 0.0) - cpu["peer"]
                        cpu["client"] = cpu_seconds(proc.pid) - cpu["client"]
                time.sleep(0.002)
        if memory is not None:
            memory["table"] = peak_mib(proc.pid)
    finally:
        proc.kill()
        proc.wait()
        if os.environ.get("ROAD_BENCH_KEEP"):
            print(text)
        os.unlink(out.name)
    return first[0], loaded[0], first[1], loaded[1], cpu["peer"], cpu["client"]


def client_pid(root):
    """The process of ours that runs ruvelo64.exe: the one started or one of its
    descendants (Wine may start the program in a child of the command run)."""
    todo = [root]
    while todo:
        pid = todo.pop()
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"ruvelo64.exe" in f.read():
                    return pid
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return None


def peak_mib(root):
    """The resident peak (VmHWM) of the client's process, in MiB."""
    pid = client_pid(root)
    if pid is None:
        fail("no ruvelo64.exe process under %d to measure" % root)
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    fail("no VmHWM for process %d" % pid)


def span(seen, a, b):
    if a in seen and b in seen:
        return (seen[b] - seen[a]) * 1000
    return float("nan")


def run_linkdemo(window=True):
    """Seconds a login by linkdemo.exe takes as a whole Wine process: with `window`, one
    that first shows a plain window and ends when it is painted and the login done."""
    t0 = time.monotonic()
    rc = subprocess.call(["wine", LINKDEMO] + (["--window"] if window else []) +
                         ["127.0.0.1:%d" % PORT, USER, PASSWORD],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    if rc != 0:
        fail("linkdemo.exe could not log in (exit %d)" % rc)
    return time.monotonic() - t0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=4, help="runs of each, taken in turns; the best is printed")
    ap.add_argument("--click", default="470,355",
                    help="X,Y of the first launcher entry where the main window opens (as tools/run.sh)")
    ap.add_argument("--only", choices=("road", "table", "memory"), help="run only one of the benchmarks")
    ap.add_argument("--rows", type=int, default=TABLE_ROWS,
                    help="rows of the generated table (%d; 100000 for a big table's load)" % TABLE_ROWS)
    a = ap.parse_args()
    if os.environ.get("RUVELO_NS") != "1" or not os.environ.get("WINEPREFIX"):
        fail("run inside the test namespace: tools/ns.sh python3 bench/road/road_bench.py")
    for p in (CLIENT, LINKDEMO, PARSE):
        if not os.path.exists(p):
            fail("%s is not built" % p)
    if a.only in (None, "road"):
        road(a)
    if a.only in (None, "table"):
        table(a)
    if a.only in (None, "memory"):
        memory(a)


# The third: the program's peak memory after login and with a table of MEMORY_ROWS rows.
MEMORY_ROWS = 100000


def memory(a):
    click = tuple(int(v) for v in a.click.split(","))
    port = PORT + 2
    with running_peer("memory", port, ["--demo-rows", str(MEMORY_ROWS - 6)]) as peer:
        open_table(port, click, 600.0, peer)  # the cache filled, Wine's services up
        m = {}
        r = open_table(port, click, 600.0, peer, memory=m)
        print("peak memory of the program: %.1f MiB after login, %.1f MiB with a %d-row table loaded "
              "(its load took %.1f s from the click)" % (m["login"], m["table"], r[3], r[1]))


def table(a):
    click = tuple(int(v) for v in a.click.split(","))
    port = PORT + 1
    rows = a.rows
    with running_peer("table", port, ["--demo-rows", str(rows - 6)]) as peer:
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


def road(a):
    scratch = tempfile.mkdtemp(prefix="road_bench_package")
    try:
        big = os.path.join(scratch, "package")
        size = realistic_package(big)
        road_with(a, DEMO_PACKAGE, "the demo package")
        road_with(a, big, "a router's package (%d KB of descriptors)" % (size // 1024))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def road_with(a, package, what):
    print("-- %s" % what)
    with running_peer("road", package=package):
        run_linkdemo()  # Wine's own services up before anything is timed
        # Each round runs the floor, a cold start and a warm start one after the other,
        # and the best of each is taken: the machine's speed drifts over the minute
        # this takes, and figures taken in turns drift alike.
        login = bare = None
        best = {True: None, False: None}
        for _ in range(a.runs):
            t = run_linkdemo()
            login = t if login is None else min(login, t)
            for cold in (True, False):
                if cold:
                    clear_cache()
                s = run_client()
                if best[cold] is None or s[READY] < best[cold][READY]:
                    best[cold] = s
            t = run_linkdemo(window=False)
            bare = t if bare is None else min(bare, t)
        for name, cold in (("cold cache", True), ("warm cache", False)):
            b = best[cold]
            total = b[READY] * 1000
            net = span(b, "ConnectWindow::onConnect", "loading")
            parse = span(b, "loading", "run")
            ratio = total / (login * 1000)
            print("connect to main window, %s: %6.0f ms (launcher rows painted; main window started at "
                  "%.0f ms)   (in its log: login and downloads %5.0f ms, service files loaded %5.0f ms)"
                  % (name, total, b.get("MainWindow::start", float("nan")) * 1000, net, parse))
            print("  beside the floor, linkdemo.exe --window's login with a painted window as a whole Wine "
                  "process: %5.0f ms: %.2fx (goal <= 1.5x)%s" %
                  (login * 1000, ratio, "" if ratio <= 1.5 else "  NOT MET"))
            print("  (the login alone, without a window: %5.0f ms)" % (bare * 1000))
            if cold:
                # The last round's warm run left the cold run's files in the cache.
                print("  the same service files through the parser alone: %.3f ms" % run_parse())


if __name__ == "__main__":
    main()
