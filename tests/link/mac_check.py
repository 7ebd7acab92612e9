"""The MAC transport end to end. Inside the test namespace this makes a veth
pair whose far end goes into a second network namespace of its own, starts the
router side there (routerpeer.mac, bridged to an in-process peer), and runs the
Windows test program under Wine on the near side. Afterwards the router side's
record is checked: the segments of the 4000-byte send and the muted session.

    mac_check.py TEST.exe WINERUN
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from veth import ip, link_mac

HERE = os.path.dirname(os.path.abspath(__file__))
PEER_DIR = os.path.join(HERE, "..", "peer")
NEAR, FAR = "rvmac0", "rvmac1"
NEAR_ADDR, FAR_ADDR = "10.213.77.1/24", "10.213.77.2/24"


def main():
    exe, winerun = sys.argv[1], sys.argv[2]
    if os.environ.get("RUVELO_NS") != "1":
        print("mac_check: not inside the test namespace (use tools/ns.sh)")
        return 125
    log = tempfile.NamedTemporaryFile(prefix="mac-", suffix=".log", delete=False).name
    subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)
    ip("link", "add", NEAR, "type", "veth", "peer", "name", FAR)
    far_mac = link_mac(FAR).upper()
    profile = json.dumps({"user": "admin", "password": "pw", "board_name": "HX-MAC"})
    child = subprocess.Popen(
        ["unshare", "-n", "--", "sh", "-c",
         "echo ns && read _ && ip link set lo up && ip link set %s up && ip addr add %s dev %s && "
         "exec /usr/bin/python3 -m routerpeer.mac --mac %s --log %s --profile '%s'"
         % (FAR, FAR_ADDR, FAR, far_mac, log, profile)],
        cwd=PEER_DIR, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    failures = []
    try:
        # The link may move only once the child is in its own namespace.
        if child.stdout.readline().strip() != b"ns":
            print("mac_check: the second namespace was not made")
            return 1
        ip("link", "set", FAR, "netns", str(child.pid))
        ip("addr", "add", NEAR_ADDR, "dev", NEAR)
        ip("link", "set", NEAR, "up")
        # As on a real machine, the limited broadcast needs a route: the default
        # one leads into the far namespace, the only place there is to go.
        ip("route", "add", "default", "via", FAR_ADDR.split("/")[0], "dev", NEAR)
        child.stdin.write(b"go\n")
        child.stdin.flush()
        if child.stdout.readline().strip() != b"ready":
            print("mac_check: the router side did not start")
            return 1
        time.sleep(0.5)  # let the link come up on both ends
        env = dict(os.environ, RUVELO_MAC_ROUTER=far_mac)
        p = subprocess.run([winerun, exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=240)
        out = p.stdout.decode("latin-1")
        print(out)
        if p.returncode != 0:
            failures.append("the test program failed (%d)" % p.returncode)
        with open(log) as f:
            events = [json.loads(line) for line in f if line.strip()]
        connects = [e for e in events if e["event"] == "connect"]
        print("connects:", [(c["to"], c["source"]) for c in connects])
        if not connects or connects[0]["to"] != "255.255.255.255":
            failures.append("the first connect datagram was not sent to 255.255.255.255: %r" % connects[:1])
        lengths = [e["length"] for e in events if e["event"] == "data" and e["length"] > 0]
        seq = [1450, 1450, 1100]
        found = any(lengths[i:i + 3] == seq for i in range(len(lengths)))
        if not found:
            failures.append("no segments of 1450, 1450, 1100 bytes among %r" % lengths)
        if not any(e["event"] == "muted" for e in events):
            failures.append("the muted session got no data")
        near_mac = link_mac(NEAR).replace(":", "")
        if not any(c["client"] == near_mac for c in connects):
            failures.append("no connect from the veth link's MAC %s: %r" % (near_mac, connects))
        # The probe's bytes: version 1, type 0, our MAC, the router's, a session
        # id, 0x0F90 and offset 0, nothing more.
        want = "0100" + near_mac + far_mac.replace(":", "").lower()
        first = connects[0]["header"] if connects else ""
        if len(first) != 44 or not first.startswith(want) or first[32:] != "0f9000000000":
            failures.append("connect datagram %s is not %s....0f9000000000" % (first, want))
        # The unanswered probes alternate: all-ones, then the link's own broadcast.
        probes = [e["to"] for e in events if e["event"] == "probe"]
        if probes[:4] != ["255.255.255.255", "10.213.77.255"] * 2 or len(probes) != 10:
            failures.append("unanswered probes went to %r" % probes)
    finally:
        child.kill()
        child.wait()
        subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)
        os.unlink(log)
    for f in failures:
        print("FAILED:", f)
    print("%d passed, %d failed" % (7 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
