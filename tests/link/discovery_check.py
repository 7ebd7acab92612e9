"""Neighbour discovery end to end. Inside the test namespace this makes a veth
pair whose far end goes into a second network namespace of its own, starts the
discovery responder there (routerpeer.discovery), and runs the Windows test
program under Wine on the near side. Afterwards the responder's record of the
probes is checked: four zero bytes to 255.255.255.255, to the link's own
broadcast address and to ff02::1.

    discovery_check.py TEST.exe WINERUN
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
NEAR, FAR = "rvdis0", "rvdis1"
NEAR_ADDR, FAR_ADDR = "10.213.78.1/24", "10.213.78.2/24"
NO_DAD = "sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0"
# Waits (at most 5 s) until the link has its IPv6 link-local address in use.
LINK_LOCAL = ("for _ in $(seq 100); do ip -6 addr show dev %s scope link | grep inet6 | "
              "grep -qv tentative && break; sleep 0.05; done")


def main():
    exe, winerun = sys.argv[1], sys.argv[2]
    if os.environ.get("RUVELO_NS") != "1":
        print("discovery_check: not inside the test namespace (use tools/ns.sh)")
        return 125
    log = tempfile.NamedTemporaryFile(prefix="disc-", suffix=".log", delete=False).name
    subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)
    # Link-local addresses usable at once, without duplicate detection.
    subprocess.run(NO_DAD, shell=True, check=True)
    ip("link", "add", NEAR, "type", "veth", "peer", "name", FAR)
    far_mac = link_mac(FAR).upper()
    child = subprocess.Popen(
        ["unshare", "-n", "--", "sh", "-c",
         "echo ns && read _ && %s && ip link set lo up && ip link set %s up && "
         "ip addr add %s dev %s && %s && exec /usr/bin/python3 -m routerpeer.discovery --mac %s "
         "--ifname %s --log %s" % (NO_DAD, FAR, FAR_ADDR, FAR, LINK_LOCAL % FAR, far_mac, FAR, log)],
        cwd=PEER_DIR, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    failures = []
    try:
        if child.stdout.readline().strip() != b"ns":
            print("discovery_check: the second namespace was not made")
            return 1
        ip("link", "set", FAR, "netns", str(child.pid))
        ip("addr", "add", NEAR_ADDR, "dev", NEAR)
        ip("link", "set", NEAR, "up")
        # The limited broadcast needs a route, as on a real machine: the default
        # one leads into the far namespace, the only place there is to go.
        ip("route", "add", "default", "via", FAR_ADDR.split("/")[0], "dev", NEAR)
        child.stdin.write(b"go\n")
        child.stdin.flush()
        if child.stdout.readline().strip() != b"ready":
            print("discovery_check: the responder did not start")
            return 1
        subprocess.run(LINK_LOCAL % NEAR, shell=True, check=True)
        time.sleep(0.5)
        env = dict(os.environ, RUVELO_DISCOVERY_MAC=far_mac)
        p = subprocess.run([winerun, exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=240)
        print(p.stdout.decode("latin-1"))
        if p.returncode != 0:
            failures.append("the test program failed (%d)" % p.returncode)
        with open(log) as f:
            probes = [json.loads(line) for line in f if line.strip()]
        print("probes:", [(e["to"], e["hex"]) for e in probes])
        for dst in ("255.255.255.255", "10.213.78.255", "ff02::1"):
            if not any(e["to"] == dst and e["hex"] == "00000000" for e in probes):
                failures.append("no probe of four zero bytes to %s" % dst)
    finally:
        child.kill()
        child.wait()
        subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)
        os.unlink(log)
    for f in failures:
        print("FAILED:", f)
    print("%d passed, %d failed" % (4 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
