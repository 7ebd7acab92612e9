"""Safe mode, undo and redo at (17,): a session id on entering, leaving only with
that id, undo and redo answered, each step an event; a registered error wins.
Undo and redo take the clients' changes to the tables back and forth, and a
connection that ends in safe mode takes back every change since it entered."""
import time

import pytest

from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

CMD = ids.COMMANDS
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_OBJS = ids.make_key(ids.MESSAGE | ids.ARRAY, 0xFE0002)
K_NEXTID = ids.make_key(ids.U32, 0xFE0005)
K_NAME = ids.make_key(ids.STRING, 0xFE0010)
K_COUNT = ids.make_key(ids.U32, 0x10002)
K_ORIG = ids.make_key(ids.U32, 0xFF0012)
K_STATUS = ids.make_key(ids.U32, 0xFF0008)
PATH = [20, 3]


def steps(peer):
    return [(e["action"], e.get("session"), e.get("known"))
            for e in peer.control(cmd="events", event="safe_mode")["events"]]


def test_enter_leave_undo_redo(peer):
    c = connect(peer)
    r = c.request([17], 0x80003, m2.Message())
    session = r[K_ID]
    c.request([17], 0x80001, m2.Message())
    c.request([17], 0x80002, m2.Message())
    wrong = m2.Message()
    wrong[K_ID] = session + 1
    c.request([17], 0x80005, wrong)
    right = m2.Message()
    right[K_ID] = session
    c.request([17], 0x80005, right)
    assert steps(peer) == [("enter", session, None), ("undo", None, None), ("redo", None, None),
                           ("leave", session + 1, False), ("leave", session, True)]


def test_a_registered_error_wins(peer):
    peer.control(cmd="register", path=[17], cmd_value=0x80003, error="ERROR_BUSY")
    c = connect(peer)
    r = c.request([17], 0x80003, m2.Message())
    assert K_ID not in r
    assert steps(peer) == []


def rows(peer):
    """The table's rows as "id:name", in router order."""
    return ["%d:%s" % (r["u32:STD_ID"], r.get("string:STD_NAME", ""))
            for r in peer.control(cmd="table_rows", path=PATH)["rows"]]


def msg(**fields):
    m = m2.Message()
    for k, v in fields.items():
        m[{"id": K_ID, "name": K_NAME, "next": K_NEXTID}[k]] = v.encode() if isinstance(v, str) else v
    return m


def three(peer):
    peer.control(cmd="table", path=PATH, start_id=4, ordered=True,
                 rows=[{"u32:STD_ID": i, "string:STD_NAME": "o%d" % i, "u32:0x10002": 0}
                       for i in (1, 2, 3)])


@pytest.mark.parametrize("cmd, fields, after", [
    ("CMD_SETOBJ", {"id": 2, "name": "x"}, ["1:o1", "2:x", "3:o3"]),
    ("CMD_REMOVEOBJ", {"id": 2}, ["1:o1", "3:o3"]),
    ("CMD_ADDOBJ", {"name": "n"}, ["1:o1", "2:o2", "3:o3", "4:n"]),
    ("CMD_MOVEOBJ", {"id": 3, "next": 1}, ["3:o3", "1:o1", "2:o2"]),
])
def test_undo_and_redo_take_a_change_back_and_forth_and_tell_the_subscribers(peer, cmd, fields, after):
    three(peer)
    c = connect(peer)
    sub = m2.Message()
    sub[K_ORIG] = 100
    c.request(PATH, CMD["CMD_SUBSCRIBE"], sub)
    before = rows(peer)
    c.request(PATH, CMD[cmd], msg(**fields))
    c.receive()  # the change's own notification
    assert rows(peer) == after
    for step, want in ((0x80001, before), (0x80002, after), (0x80001, before)):
        c.request([17], step, m2.Message())
        # Told after the reply, once the rows have changed.
        note = c.receive()
        assert note.get(ids.K_CMD) == CMD["CMD_NOTIFY"] and note.get(K_OBJS)
        assert rows(peer) == want
    # Nothing left to take back, or to do again after a new change: still answered.
    c.request([17], 0x80001, m2.Message())
    assert rows(peer) == before
    c.request(PATH, CMD["CMD_SETOBJ"], msg(id=1, name="y"))
    c.request([17], 0x80002, m2.Message())
    assert rows(peer)[0] == "1:y"


def test_undo_takes_back_only_the_fields_the_request_set(peer):
    three(peer)
    c = connect(peer)
    c.request(PATH, CMD["CMD_SETOBJ"], msg(id=1, name="x"))
    # The router counts on meanwhile: the count is not the client's to take back.
    peer.control(cmd="table_sample", path=PATH, id=1, add={"u32:0x10002": 7})
    sub = m2.Message()
    sub[K_ORIG] = 10
    c.request(PATH, CMD["CMD_SUBSCRIBE"], sub)
    c.request([17], 0x80001, m2.Message())
    c.receive()
    row = peer.control(cmd="table_rows", path=PATH)["rows"][0]
    assert row["string:STD_NAME"] == "o1" and row["u32:0x10002"] == 7


def unrolled(peer):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        got = [e for e in peer.control(cmd="events", event="safe_mode")["events"]
               if e["action"] == "unroll"]
        if got:
            return got
        time.sleep(0.01)
    return []


def test_a_connection_that_ends_in_safe_mode_takes_its_changes_back(peer):
    three(peer)
    c = connect(peer)
    c.request(PATH, CMD["CMD_SETOBJ"], msg(id=1, name="before safe mode"))
    session = c.request([17], 0x80003, m2.Message())[K_ID]
    c.request(PATH, CMD["CMD_REMOVEOBJ"], msg(id=2))
    c.request(PATH, CMD["CMD_ADDOBJ"], msg(name="n"))
    c.request(PATH, CMD["CMD_SETOBJ"], msg(id=3, name="x"))
    c.close()
    got = unrolled(peer)
    assert [(e["session"], e["steps"]) for e in got] == [(session, 3)]
    assert rows(peer) == ["1:before safe mode", "2:o2", "3:o3"]


def test_leaving_safe_mode_keeps_the_changes(peer):
    three(peer)
    c = connect(peer)
    session = c.request([17], 0x80003, m2.Message())[K_ID]
    c.request(PATH, CMD["CMD_REMOVEOBJ"], msg(id=2))
    right = m2.Message()
    right[K_ID] = session
    c.request([17], 0x80005, right)
    other = connect(peer)
    other.request([17], 0x80003, m2.Message())
    c.close()
    # Safe mode is the other connection's now: this one's end takes nothing back.
    other.request(PATH, CMD["CMD_SETOBJ"], msg(id=1, name="x"))
    other.close()
    got = unrolled(peer)
    assert [e["steps"] for e in got] == [1]
    assert rows(peer) == ["1:o1", "3:o3"]
