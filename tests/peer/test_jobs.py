"""The peer's ordered tables, single objects, actions, queries, setup wizards and
held commands, driven by the client side of routerpeer.testclient."""
import time


from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

CMD = ids.COMMANDS
ERR = ids.ERRORS
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_OBJS = ids.make_key(ids.MESSAGE | ids.ARRAY, 0xFE0002)
K_NEXTID = ids.make_key(ids.U32, 0xFE0005)
K_FINISHED = ids.make_key(ids.BOOL, 0xFE000B)
K_PAGENO = ids.make_key(ids.U32, 0xFE000E)
K_PAGE = ids.make_key(ids.MESSAGE, 0xFE000F)
K_NUMBER = ids.make_key(ids.U32, 0x10002)
K_ORIG = ids.make_key(ids.U32, 0xFF0012)
K_REQID = ids.make_key(ids.U32, 0xFF0006)


def objs(msg):
    return [m2.parse(bytes(b))[0] for b in msg.get(K_OBJS, [])]


def test_ordered_table_notifies_where_a_moved_row_went(peer):
    rows = [{"u32:STD_ID": i} for i in (1, 2, 3)]
    peer.control(cmd="table", path=[21], rows=rows, ordered=True)
    c = connect(peer)
    sub = m2.Message()
    sub[K_ORIG] = 100
    c.request([21], CMD["CMD_SUBSCRIBE"], sub)
    assert peer.control(cmd="table_move", path=[21], id=3, before=1)["sent"] == 1
    e = objs(c.receive())[0]
    assert e[K_ID] == 3 and e[K_NEXTID] == 1
    peer.control(cmd="table_move", path=[21], id=3)
    e = objs(c.receive())[0]
    assert e[K_ID] == 3 and K_NEXTID not in e


def test_action_polls_until_finished_and_errors_are_scripted(peer):
    peer.control(cmd="job", path=[22], kind="action", steps=2, run_id=9)
    c = connect(peer)
    assert c.request([22], CMD["CMD_START"])[K_ID] == 9
    assert K_FINISHED not in c.request([22], CMD["CMD_POLL"])
    r = c.request([22], CMD["CMD_POLL"])
    assert r[K_FINISHED] and r[K_NUMBER] == 20
    peer.control(cmd="job_fail", path=[22], cmd_value="CMD_POLL", error="ERROR_BUSY")
    assert c.request([22], CMD["CMD_POLL"])[ids.K_ERRNO] == ERR["ERROR_BUSY"]


def test_setup_pages_then_finished(peer):
    peer.control(cmd="job", path=[23], kind="setup",
                 pages=[{"pageno": 3, "title": "Bridge", "fields": {"u32:0x10005": 5}}])
    c = connect(peer)
    r = c.request([23], CMD["CMD_SETFORM"])
    assert r[K_PAGENO] == 3
    assert m2.parse(bytes(r[K_PAGE]))[0][ids.make_key(ids.U32, 0x10005)] == 5
    assert c.request([23], CMD["CMD_SETFORM"])[K_FINISHED]


def test_held_commands_are_answered_in_the_order_asked(peer):
    peer.control(cmd="job", path=[24], kind="command")
    c = connect(peer)
    c.send(m2.Message(), [24], cmd=0xFE0020)
    c.send(m2.Message(), [24], cmd=0xFE0020)
    deadline = time.monotonic() + 5
    while peer.control(cmd="job_state", path=[24])["held"] < 2 and time.monotonic() < deadline:
        time.sleep(0.02)
    assert peer.control(cmd="job_release", path=[24], order=[1, 0], errors={"0": "ERROR_FAILED"})["released"] == 2
    first, second = c.receive(), c.receive()
    assert first[K_REQID] > second[K_REQID]
    assert second[ids.K_ERRNO] == ERR["ERROR_FAILED"]


def test_query_results_grow_per_listing(peer):
    peer.control(cmd="job", path=[25], kind="query", results=5, per_poll=2, finished=False)
    c = connect(peer)
    counts = [len(objs(c.request([25], CMD["CMD_GETALL"]))) for _ in range(4)]
    assert counts == [2, 4, 5, 5]
