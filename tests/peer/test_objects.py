"""The peer's object tables, driven by the client side of routerpeer.testclient:
paging, subscriptions with credit, edits with their notifications, policies."""
import json

import pytest

from routerpeer import ids, m2
from routerpeer.control import Controller
from routerpeer.server import Peer
from routerpeer.testclient import TestClient

CMD = ids.COMMANDS
ERR = ids.ERRORS
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_OBJS = ids.make_key(ids.MESSAGE | ids.ARRAY, 0xFE0002)
K_GETALLID = ids.make_key(ids.U32, 0xFE0003)
K_NEXTID = ids.make_key(ids.U32, 0xFE0005)
K_DEAD = ids.make_key(ids.U32, 0xFE0013)
K_COOKIE = ids.make_key(ids.MESSAGE, 0xFE0015)
K_ORIG = ids.make_key(ids.U32, 0xFF0012)
K_NAME = ids.make_key(ids.STRING, 0xFE0010)
PATH = [20, 3]


@pytest.fixture
def peer():
    p = Peer(profile={"user": "admin", "password": "pw"})
    ctl = Controller(p)
    p.control = lambda **req: json.loads(ctl.handle_line(json.dumps(req)))
    yield p
    p.close()


def connect(peer):
    c = TestClient("127.0.0.1", peer.port, timeout=3.0)
    assert c.login(b"admin", b"pw")[0]
    return c


def rows(n):
    return [{"u32:STD_ID": i, "string:STD_NAME": "o%d" % i} for i in range(1, n + 1)]


def objs(msg):
    return [m2.parse(bytes(b))[0] for b in msg.get(K_OBJS, [])]


def getall_ids(c, path, msg=None):
    got = []
    msg = msg or m2.Message()
    while True:
        r = c.request(path, CMD["CMD_GETALL"], msg)
        got += [o[K_ID] for o in objs(r)]
        msg = m2.Message()
        if K_GETALLID in r:
            msg[K_GETALLID] = r[K_GETALLID]
        elif K_COOKIE in r:
            msg[K_COOKIE] = r[K_COOKIE]
        else:
            return got


@pytest.mark.parametrize("form", ["id", "cookie"])
def test_getall_pages_in_order(peer, form):
    assert peer.control(cmd="table", path=PATH, rows=rows(25), page=10, getall_form=form)["ok"]
    c = connect(peer)
    assert getall_ids(c, PATH) == list(range(1, 26))


def test_edits_notify_subscribers_and_spend_credit(peer):
    peer.control(cmd="table", path=PATH, rows=rows(2), start_id=100)
    c = connect(peer)
    sub = m2.Message()
    sub[K_ORIG] = 2
    c.request(PATH, CMD["CMD_SUBSCRIBE"], sub)
    add = m2.Message()
    add[K_NAME] = b"new"
    r = c.request(PATH, CMD["CMD_ADDOBJ"], add)
    assert r[K_ID] == 100
    n = c.receive()
    assert n[ids.K_CMD] == CMD["CMD_NOTIFY"] and objs(n)[0][K_NAME] == b"new"
    rm = m2.Message()
    rm[K_ID] = 1
    c.request(PATH, CMD["CMD_REMOVEOBJ"], rm)
    assert objs(c.receive())[0][K_DEAD] == 1
    assert peer.control(cmd="table_state", path=PATH)["subscribers"][0]["credit"] == 0
    # One more without credit is a violation; credit returned lifts it.
    peer.control(cmd="table_notify", path=PATH, objs=[{"u32:STD_ID": 2, "string:STD_NAME": "x"}])
    c.receive()
    assert any("credit" in e["text"] for e in peer.events.list("violation"))
    credit = m2.Message()
    credit[K_ORIG] = 5
    c.send(credit, PATH, reply=False, cmd=0xFE0017)
    assert peer.control(cmd="wait", event="message", path=PATH, cmd_value=0xFE0017, timeout_ms=3000)["ok"]
    assert peer.control(cmd="table_state", path=PATH)["credit_returned"] == 5
    assert [r["string:STD_NAME"] for r in peer.control(cmd="table_rows", path=PATH)["rows"]] == ["x", "new"]


def test_errors_policies_and_moves(peer):
    peer.control(cmd="table", path=PATH, rows=rows(3),
                 policies={"CMD_SETOBJ": True, "CMD_REMOVEOBJ": False})
    c = connect(peer)
    pol = c.request(PATH, CMD["CMD_GETPOLICIES"])
    assert {o[K_ID]: o[ids.make_key(ids.BOOL, 2)] for o in objs(pol)} == \
        {CMD["CMD_SETOBJ"]: True, CMD["CMD_REMOVEOBJ"]: False}
    rm = m2.Message()
    rm[K_ID] = 1
    assert c.request(PATH, CMD["CMD_REMOVEOBJ"], rm)[ids.K_ERRNO] == ERR["ERROR_NOTALLOWED"]
    unknown = m2.Message()
    unknown[K_ID] = 77
    assert c.request(PATH, CMD["CMD_SETOBJ"], unknown)[ids.K_ERRNO] == ERR["ERROR_UNKNOWNID"]
    peer.control(cmd="table_fail", path=PATH, cmd_value="CMD_SETOBJ", error="ERROR_BUSY")
    one = m2.Message()
    one[K_ID] = 1
    assert c.request(PATH, CMD["CMD_SETOBJ"], one)[ids.K_ERRNO] == ERR["ERROR_BUSY"]
    assert ids.K_ERRNO not in c.request(PATH, CMD["CMD_SETOBJ"], one)
    mv = m2.Message()
    mv[K_ID] = 3
    mv[K_NEXTID] = 1
    c.request(PATH, CMD["CMD_MOVEOBJ"], mv)
    assert getall_ids(c, PATH) == [3, 1, 2]
