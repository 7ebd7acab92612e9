"""The crash report end to end: a Windows program that dies on purpose (under
Wine) while connected to the router-side test peer, checked against the peer's
record of what arrived and against the program's own machine code as
x86_64-w64-mingw32-objdump disassembles it.

    crash_check.py PROBE.exe WINERUN
"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "peer"))
from routerpeer.server import Peer  # noqa: E402

OBJDUMP = "x86_64-w64-mingw32-objdump"
HANG_LIMIT = 60.0
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAILED:", what)


def padded(text):
    """The value of a padded hexadecimal field ("_____ 1a2b")."""
    return int(text.replace("_", "").strip(), 16)


def run_probe(probe, winerun, mode, peer):
    env = dict(os.environ, RUVELO_PEER="127.0.0.1:%d" % peer.port)
    time.sleep(0.5)  # let the previous program's end settle in Wine
    start = time.monotonic()
    try:
        p = subprocess.run([winerun, probe, mode], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=HANG_LIMIT * 2)
    except subprocess.TimeoutExpired:
        check(False, "%s: the dying program hung" % mode)
        return ""
    took = time.monotonic() - start
    out = p.stdout.decode("latin-1")
    check(took < HANG_LIMIT, "%s: the program took %.1f s to die" % (mode, took))
    check(p.returncode != 0, "%s: the program ended with status 0" % mode)
    check("crash_probe: crashing (%s)" % mode in out, "%s: the probe did not get to its crash:\n%s"
          % (mode, out))
    return out


def image_base(probe):
    head = subprocess.run([OBJDUMP, "-p", probe], stdout=subprocess.PIPE, check=True).stdout.decode()
    return int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", head, re.M).group(1), 16)


def objdump_bytes(probe, address, count):
    """count bytes of the program's code from address, as objdump -d shows them."""
    dis = subprocess.run([OBJDUMP, "-d", "--start-address=0x%x" % address,
                          "--stop-address=0x%x" % (address + count + 16), probe],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    found = {}
    for m in re.finditer(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)", dis, re.M):
        a = int(m.group(1), 16)
        for i, b in enumerate(m.group(2).split()):
            found[a + i] = int(b, 16)
    return [found.get(address + i) for i in range(count)]


def main(probe, winerun):
    peer = Peer()
    try:
        # Connected: the peer gets the report, less the stack words.
        out = run_probe(probe, winerun, "connected", peer)
        ev = peer.events.wait(lambda e: e["event"] == "crash_report", 0, 10)
        check(ev is not None, "connected: no crash report reached the peer")
        if ev is None:
            return
        text = ev["text"]
        print(text)
        m = re.search(r"^ACCESS VIOLATION EXCEPTION at address: ([_ 0-9a-f]{16})\n\n", text)
        check(m is not None, "connected: the report does not begin with the exception")
        check("rip=" in text and " eflags=" in text and "r12=" in text, "connected: registers missing")
        check("ruvelo version: 3.42\n\nbacktrace:\n" in text, "connected: version or back-trace missing")
        check("stack:" not in text, "connected: the stack words went to the router")
        check("stack:\n" in out, "connected: the log lacks the stack words")
        check(text.count("ACCESS VIOLATION") == 1, "connected: the report came more than once")
        chunks = peer.events.list("chunk")
        check(any(c["channel"] == 0 and c["hex"] == "00" for c in chunks),
              "connected: no preamble before the report")
        code = re.search(r"\ncode:\n((?:[0-9a-f]{2} ){16})\n", text)
        check(code is not None, "connected: no code bytes")
        mods = re.search(r"modules:\n([_ 0-9a-f]{16})    (\S+)\n", text)
        check(mods is not None, "connected: no module list")
        if m and code and mods:
            fault = padded(m.group(1))
            rip = padded(re.search(r"rip=([_ 0-9a-f]{16})", text).group(1))
            check(fault == rip, "connected: the address is not rip")
            base = padded(mods.group(1))
            # The program may not sit at its preferred address.
            address = fault - base + image_base(probe)
            want = objdump_bytes(probe, address, 16)
            got = [int(b, 16) for b in code.group(1).split()]
            print("code at 0x%x: report %s objdump %s" % (address, got, want))
            check(None not in want and got == want,
                  "connected: the code bytes differ from objdump's at 0x%x" % address)
        # Closed before the crash, and never connected: the log only.
        for mode in ("closed", "offline"):
            since = peer.events.seq
            out = run_probe(probe, winerun, mode, peer)
            check("ACCESS VIOLATION EXCEPTION at address: " in out and "\ncode:\n" in out,
                  "%s: the log lacks the report" % mode)
            time.sleep(0.5)
            check(not peer.events.list("crash_report", since),
                  "%s: a report reached the peer" % mode)
            check(not [c for c in peer.events.list("chunk", since) if c["channel"] == 4],
                  "%s: something arrived on the crash channel" % mode)
    finally:
        peer.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("crash report: all checks passed")
