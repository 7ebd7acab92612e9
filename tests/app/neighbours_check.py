"""The connect window's neighbour list end to end. Inside the test namespace this
makes a veth pair whose far end goes into a second network namespace, starts the
discovery responder there (routerpeer.discovery) answering as two routers, one
running the switch system and one plain, and runs the Windows test program
under Wine on the near side with the two routers' MAC addresses in its
environment.

    neighbours_check.py TEST.exe WINERUN [GTEST ARGS...]
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "link"))
from veth import ip, link_mac  # noqa: E402

PEER_DIR = os.path.join(HERE, "..", "peer")
NEAR, FAR = "rvnb0", "rvnb1"
NEAR_ADDR, FAR_ADDR = "10.213.79.1/24", "10.213.79.2/24"
PLAIN_MAC = "02:5A:00:00:00:42"
NO_DAD = "sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0"
LINK_LOCAL = ("for _ in $(seq 100); do ip -6 addr show dev %s scope link | grep inet6 | "
              "grep -qv tentative && break; sleep 0.05; done")


def main():
    exe, winerun = sys.argv[1], sys.argv[2]
    if os.environ.get("RUVELO_NS") != "1":
        print("neighbours_check: not inside the test namespace (use tools/ns.sh)")
        return 125
    subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)
    subprocess.run(NO_DAD, shell=True, check=True)
    ip("link", "add", NEAR, "type", "veth", "peer", "name", FAR)
    far_mac = link_mac(FAR).upper()
    child = subprocess.Popen(
        ["unshare", "-n", "--", "sh", "-c",
         "echo ns && read _ && %s && ip link set lo up && ip link set %s up && "
         "ip addr add %s dev %s && %s && exec /usr/bin/python3 -m routerpeer.discovery --mac %s "
         "--ifname %s --plain-mac %s" % (NO_DAD, FAR, FAR_ADDR, FAR, LINK_LOCAL % FAR, far_mac, FAR,
                                         PLAIN_MAC)],
        cwd=PEER_DIR, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    try:
        if child.stdout.readline().strip() != b"ns":
            print("neighbours_check: the second namespace was not made")
            return 1
        ip("link", "set", FAR, "netns", str(child.pid))
        ip("addr", "add", NEAR_ADDR, "dev", NEAR)
        ip("link", "set", NEAR, "up")
        # The limited broadcast needs a route: the default one leads into the far namespace.
        ip("route", "add", "default", "via", FAR_ADDR.split("/")[0], "dev", NEAR)
        child.stdin.write(b"go\n")
        child.stdin.flush()
        if child.stdout.readline().strip() != b"ready":
            print("neighbours_check: the responder did not start")
            return 1
        subprocess.run(LINK_LOCAL % NEAR, shell=True, check=True)
        time.sleep(0.5)
        env = dict(os.environ, RUVELO_DISCOVERY_MAC=far_mac, RUVELO_PLAIN_MAC=PLAIN_MAC,
                   RUVELO_FAR_ADDRESS=FAR_ADDR.split("/")[0])
        p = subprocess.run([winerun, exe] + sys.argv[3:], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=280)
        print(p.stdout.decode("latin-1"))
        return 1 if p.returncode != 0 else 0
    finally:
        child.kill()
        child.wait()
        subprocess.run(["ip", "link", "del", NEAR], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
