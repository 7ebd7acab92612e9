"""Safe mode, undo and redo at (17,): a session id on entering, leaving only with
that id, undo and redo answered, each step an event; a registered error wins."""
from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

K_ID = ids.make_key(ids.U32, 0xFE0001)
K_STATUS = ids.make_key(ids.U32, 0xFF0008)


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
