#!/usr/bin/python3
"""Router-side test peer: a small router that speaks the management protocol
on loopback, for the client's tests and as a demo router.

  peer.py --user admin --password pw [--port 8291]      demo router
  peer.py --control stdio [...]                         driven over stdin/stdout
  peer.py --control tcp [...]                           driven over a TCP socket
  peer.py [...] --exec -- PROGRAM ARGS...               runs PROGRAM against it

The first line on standard output is a JSON object with the router port
("port") and, for --control tcp and --exec, the control port ("control").
See README.md for the control protocol.
"""
import sys

# Keep compiled files out of the source tree.
sys.dont_write_bytecode = True

import argparse  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import signal  # noqa: E402
import subprocess  # noqa: E402
import threading  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from routerpeer.control import Controller, ControlServer, serve_stdio  # noqa: E402
from routerpeer import packages  # noqa: E402
from routerpeer.server import Peer  # noqa: E402


def _echo(ev):
    brief = {k: v for k, v in ev.items() if k not in ("t", "seq", "hex")}
    sys.stderr.write("peer: %s\n" % json.dumps(brief))
    sys.stderr.flush()


def main(argv=None):
    ap = argparse.ArgumentParser(description="router-side test peer")
    ap.add_argument("--host", default="127.0.0.1", help="listen address (loopback)")
    ap.add_argument("--port", type=int, default=0, help="router port, 0 for any free one")
    ap.add_argument("--user", help="account name (default admin)")
    ap.add_argument("--password", help="account password (default empty)")
    ap.add_argument("--form", choices=("salted", "mschap"), help="login form the router asks for")
    ap.add_argument("--profile", help="profile values as a JSON object")
    ap.add_argument("--control", choices=("none", "stdio", "tcp"), default="none")
    ap.add_argument("--control-port", type=int, default=0)
    ap.add_argument("--quiet", action="store_true", help="no event lines on standard error")
    ap.add_argument("--demo", action="store_true",
                    help="serve the demo router's live tables (interfaces, addresses, routes, "
                         "leases, firewall, log, system objects), changing once a second")
    ap.add_argument("--demo-rows", type=int, default=0, metavar="N",
                    help="with --demo: N generated idle VLAN interfaces after the demo's own "
                         "(a table of many rows for benchmarks)")
    ap.add_argument("--packages", metavar="DIR",
                    help="serve the descriptor package set of DIR (routerpeer/packages.py)")
    ap.add_argument("--exec", dest="exec_", action="store_true",
                    help="run the program named after it (and an optional --) with "
                         "RUVELO_PEER and RUVELO_PEER_CONTROL set, and exit with its status")
    argv = list(sys.argv[1:] if argv is None else argv)
    cmd = []
    if "--exec" in argv:
        i = argv.index("--exec")
        argv, cmd = argv[:i + 1], argv[i + 1:]
        if cmd and cmd[0] == "--":
            cmd = cmd[1:]
        if not cmd:
            ap.error("--exec needs a program")
    args = ap.parse_args(argv)

    profile = json.loads(args.profile) if args.profile else {}
    for k in ("user", "password", "form"):
        if getattr(args, k) is not None:
            profile[k] = getattr(args, k)
    echo = None if args.quiet else _echo
    peer = Peer(args.host, args.port, profile, echo=echo)
    if args.packages:
        packages.load(peer, args.packages)
    done = threading.Event()
    controller = Controller(peer, on_quit=done.set)
    ticker = None
    if args.demo:
        from routerpeer import demo_tables
        peer.events.keep = 20000
        ticker = demo_tables.DemoTicker(demo_tables.install(peer, generated=args.demo_rows)).start()

    control = args.control
    if cmd and control == "none":
        control = "tcp"

    first = {"port": peer.port}
    server = None
    if control == "tcp":
        server = ControlServer(controller, args.host, args.control_port)
        first["control"] = server.port
    if control != "none" or cmd:
        print(json.dumps(first), flush=True)
    else:
        print("test router listening on %s:%d, user %r%s" % (
            peer.host, peer.port, peer.profile["user"],
            ", empty password" if not peer.profile["password"] else ""), flush=True)

    rc = 0
    try:
        if cmd:
            env = dict(os.environ)
            env["RUVELO_PEER"] = "%s:%d" % (peer.host, peer.port)
            env["RUVELO_PEER_PORT"] = str(peer.port)
            env["RUVELO_PEER_CONTROL"] = "%s:%d" % (args.host, server.port)
            child = subprocess.Popen(cmd, env=env)

            def forward(signum, _frame):
                # A time-out of the test runner must not leave the program behind.
                child.send_signal(signum)

            signal.signal(signal.SIGTERM, forward)
            signal.signal(signal.SIGINT, forward)
            rc = child.wait()
            if rc < 0:
                rc = 128 - rc  # killed by a signal, as a shell reports it
        elif control == "stdio":
            serve_stdio(controller)
        else:
            signal.signal(signal.SIGTERM, lambda *_: done.set())
            try:
                done.wait()
            except KeyboardInterrupt:
                pass
    finally:
        if ticker:
            ticker.stop()
        if server:
            server.close()
        peer.close()
    return rc


if __name__ == "__main__":
    sys.exit(main())
