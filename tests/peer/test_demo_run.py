"""The demo router as tools/run.sh starts it (peer.py --demo with a TCP control
channel) and the steps its script waits for (demo/demo_wait.py)."""
import json
import os
import subprocess
import sys

import pytest

from routerpeer import demo_tables as demo
from routerpeer import ids, m2
from routerpeer.testclient import TestClient

HERE = os.path.dirname(os.path.abspath(__file__))
CMD = ids.COMMANDS


@pytest.fixture
def demo_peer():
    p = subprocess.Popen([sys.executable, os.path.join(HERE, "peer.py"), "--demo", "--quiet",
                          "--user", "admin", "--password", "demo", "--control", "tcp"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        first = json.loads(p.stdout.readline())
        yield first["port"], "127.0.0.1:%d" % first["control"]
    finally:
        p.terminate()
        p.wait(10)


def wait(control, *args):
    r = subprocess.run([sys.executable, os.path.join(HERE, "demo", "demo_wait.py"),
                        "--control", control] + list(args),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return r.returncode, r.stdout.decode() + r.stderr.decode()


def client(port, password=b"demo"):
    c = TestClient("127.0.0.1", port, timeout=5.0)
    return c, c.login(b"admin", password)[0]


def test_steps_follow_what_the_router_sees(demo_peer):
    port, control = demo_peer
    rc, out = wait(control, "mark")
    assert rc == 0
    mark = out.strip()
    # Nothing happened yet: each step gives up at its limit, with its message.
    rc, out = wait(control, "--since", mark, "--timeout", "0.3", "login")
    assert rc == 1 and "has not logged in to the demo router within 0.3 s" in out
    c, ok = client(port)
    assert ok
    assert wait(control, "--since", mark, "--timeout", "5", "login")[0] == 0
    # The main window's clock subscription, then a live table.
    rc, out = wait(control, "--since", mark, "--timeout", "0.3", "--quiet", "main-window")
    assert rc == 1 and out == ""
    c.send(m2.Message(), [24, 0], reply=False, cmd=CMD["CMD_SUBSCRIBE"])
    assert wait(control, "--since", mark, "--timeout", "5", "main-window")[0] == 0
    assert wait(control, "--timeout", "0.3", "--quiet", "table")[0] == 1
    sub = m2.Message()
    sub[ids.make_key(ids.U32, 0xFF0012)] = 100
    c.request(list(demo.PATH_INTERFACES), CMD["CMD_SUBSCRIBE"], sub)
    rc, out = wait(control, "--timeout", "5", "table")
    assert rc == 0 and "opened a live table" in out
    # The live tables are there, under the demo login.
    r = c.request(list(demo.PATH_RESOURCES), CMD["CMD_GET"])
    assert r[demo.RES_BOARD_NAME] == b"HX-5009"


def test_a_refused_login_fails_at_once(demo_peer):
    port, control = demo_peer
    mark = wait(control, "mark")[1].strip()
    _, ok = client(port, password=b"wrong")
    assert not ok
    rc, out = wait(control, "--since", mark, "--timeout", "30", "login")
    assert rc == 2 and "refused" in out


def test_a_router_that_does_not_answer_is_a_failure():
    rc, out = wait("127.0.0.1:1", "--timeout", "1", "login")
    assert rc == 2 and "cannot ask the demo router" in out
