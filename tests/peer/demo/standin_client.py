#!/usr/bin/python3
"""Stands in for ruvelo64.exe in a dry run of tools/run-inside.sh (its --client):
logs in as the client would, fetches the package index when the router serves
one, subscribes to the router clock as the main window does and to the
interface table as an open table does, then stays until it is ended.

  standin_client.py HOST:PORT USER PASSWORD [SESSION]

With STANDIN_HANDOFF set it does what the client does on a Disconnect: once logged in
it starts a copy of itself and ends; the copy logs in again, says so, and ends a
moment later (the run must keep the router up for it).
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from routerpeer import ids, m2  # noqa: E402
from routerpeer.testclient import TestClient  # noqa: E402


def main(argv):
    host, port = argv[1].rsplit(":", 1)
    c = TestClient(host, int(port), timeout=10.0)
    if not c.login(argv[2].encode(), argv[3].encode())[0]:
        print("standin: login refused")
        return 1
    if os.environ.get("STANDIN_COPY"):
        print("standin: the copy logged in")
        sys.stdout.flush()
        time.sleep(2)
        return 0
    print("standin: logged in")
    if os.environ.get("STANDIN_HANDOFF"):
        env = dict(os.environ, STANDIN_COPY="1")
        subprocess.Popen([sys.executable] + argv, env=env, start_new_session=True)
        print("standin: handed the session to a copy")
        sys.stdout.flush()
        return 0
    # The package index, as the connect window asks for it (open on the file path).
    opened = m2.Message()
    opened[ids.make_key(ids.STRING, 1)] = b"list"
    try:
        c.request([2, 2], 7, opened)
    except Exception:
        pass
    c.send(m2.Message(), [24, 0], reply=False, cmd=ids.COMMANDS["CMD_SUBSCRIBE"])
    sub = m2.Message()
    sub[ids.make_key(ids.U32, 0xFF0012)] = 1 << 20
    c.request([20, 0], ids.COMMANDS["CMD_SUBSCRIBE"], sub)
    print("standin: main window and interface table")
    sys.stdout.flush()
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
