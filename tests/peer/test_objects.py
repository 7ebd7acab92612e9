"""The peer's object tables, driven by the client side of routerpeer.testclient:
paging, subscriptions with credit, edits with their notifications, policies."""
import ipaddress

import pytest

from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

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
K_QUERY = ids.make_key(ids.MESSAGE | ids.ARRAY, 0xFE0016)
K_QUERY_OP = ids.make_key(ids.U32, 0xFE0017)
K_OBJ_COUNT = ids.make_key(ids.U32, 0xFE0019)
PATH = [20, 3]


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


# Rows with a composite address nested at 0x10020, as the peer's JSON gives them:
# the IPv4 sub-field holds the address bytes as a little-endian u32.
ADDR = 0x10020


def v4(text):
    return int.from_bytes(ipaddress.IPv4Address(text).packed, "little")


def address_rows():
    nets = ["10.0.0.0/8", "10.1.0.0/16", "10.1.2.0/24", "11.0.0.0/8", "192.168.1.0/24"]
    out = []
    for i, n in enumerate(nets, 1):
        net = ipaddress.IPv4Network(n)
        addr = {"u32:0xfeff20": v4(str(net.network_address)), "u32:0xfeff25": net.prefixlen}
        if i % 2:
            addr["u32:0xfeff23"] = 5
        out.append({"u32:STD_ID": i, "message:%d" % ADDR: addr})
    out.append({"u32:STD_ID": 6, "message:%d" % ADDR: {"addr6:0xfeff21": "2001:db8::", "u32:0xfeff25": 32}})
    return out


def address_query(op, net, nested=True, table=None):
    net = ipaddress.ip_network(net)
    sub = m2.Message()
    if net.version == 4:
        sub[ids.make_key(ids.U32, 0xFEFF20)] = v4(str(net.network_address))
    else:
        sub[ids.make_key(ids.ADDR6, 0xFEFF21)] = net.network_address.packed
    sub[ids.make_key(ids.U32, 0xFEFF25)] = net.prefixlen
    if table is not None:
        sub[ids.make_key(ids.U32, 0xFEFF23)] = table
    q = m2.Message()
    q[K_QUERY_OP] = op
    if nested:
        q[ids.make_key(ids.MESSAGE, ADDR)] = m2.flatten(sub)
    else:
        q.update(sub)
    return q


@pytest.mark.parametrize("op,net,table,want", [
    (6, "10.0.0.0/8", None, [1, 2, 3]),
    (6, "10.1.0.0/16", None, [2, 3]),
    (7, "10.1.2.3/32", None, [1, 2, 3]),
    (0, "10.1.0.0/16", None, [2]),
    (6, "10.0.0.0/8", 5, [1, 3]),
    (6, "0.0.0.0/0", None, [1, 2, 3, 4, 5]),
    (6, "2001::/16", None, [6]),
])
def test_getall_returns_only_rows_matching_the_query(peer, op, net, table, want):
    peer.control(cmd="table", path=PATH, rows=address_rows(), page=2)
    c = connect(peer)
    msg = m2.Message()
    msg[K_QUERY] = [m2.flatten(address_query(op, net, table=table))]
    # Every page request carries the query, as the client sends it.
    got = []
    while True:
        r = c.request(PATH, CMD["CMD_GETALL"], msg)
        got += [o[K_ID] for o in objs(r)]
        assert r[K_OBJ_COUNT] == len(want)
        if K_GETALLID not in r:
            break
        msg = m2.Message()
        msg[K_QUERY] = [m2.flatten(address_query(op, net, table=table))]
        msg[K_GETALLID] = r[K_GETALLID]
    assert got == want


def test_subscription_with_a_query_hears_of_matching_rows_only(peer):
    peer.control(cmd="table", path=PATH, rows=address_rows())
    c = connect(peer)
    sub = m2.Message()
    sub[K_ORIG] = 10
    sub[K_QUERY] = [m2.flatten(address_query(6, "10.1.0.0/16"))]
    c.request(PATH, CMD["CMD_SUBSCRIBE"], sub)
    # A change of a row outside the query is not told; one inside is; removals always.
    peer.control(cmd="table_notify", path=PATH, objs=[{"u32:STD_ID": 4, "string:STD_NAME": "out"}])
    peer.control(cmd="table_notify", path=PATH, objs=[{"u32:STD_ID": 3, "string:STD_NAME": "in"}])
    n = c.receive()
    assert [o[K_ID] for o in objs(n)] == [3]
    peer.control(cmd="table_notify", path=PATH, dead=[5])
    assert [o[K_ID] for o in objs(c.receive())] == [5]
    assert peer.control(cmd="table_state", path=PATH)["subscribers"][0]["queries"] == 1


def test_query_merged_into_the_message_and_plain_fields(peer):
    rows_ = [{"u32:STD_ID": 1, "u32:0xfeff20": v4("10.1.0.0"), "u32:0xfeff25": 16, "string:STD_NAME": "a"},
             {"u32:STD_ID": 2, "u32:0xfeff20": v4("11.0.0.0"), "u32:0xfeff25": 8, "string:STD_NAME": "b"}]
    peer.control(cmd="table", path=PATH, rows=rows_)
    c = connect(peer)
    msg = m2.Message()
    msg[K_QUERY] = [m2.flatten(address_query(6, "10.0.0.0/8", nested=False))]
    assert getall_ids(c, PATH, msg) == [1]
    by_name = m2.Message()
    by_name[K_QUERY_OP] = 0
    by_name[K_NAME] = b"b"
    msg[K_QUERY] = [m2.flatten(by_name)]
    assert getall_ids(c, PATH, msg) == [2]


def test_aliased_commands_and_unset_fields(peer):
    peer.control(cmd="table", path=PATH, rows=rows(2),
                 aliases={str(0xFE0010): "CMD_GETOBJ", "0x10043": "CMD_GETALL"})
    c = connect(peer)
    # A poll command answers as a get of one object, another get-all as the list.
    one = m2.Message()
    one[K_ID] = 2
    assert c.request(PATH, 0xFE0010, one)[K_NAME] == b"o2"
    assert [o[K_ID] for o in objs(c.request(PATH, 0x10043))] == [1, 2]
    # A set that lists a field in SYS_UNSET clears it from the row.
    s = m2.Message()
    s[K_ID] = 1
    s[ids.make_key(ids.U32 | ids.ARRAY, 0xFF0014)] = [K_NAME]
    c.request(PATH, CMD["CMD_SETOBJ"], s)
    assert "string:STD_NAME" not in peer.control(cmd="table_rows", path=PATH)["rows"][0]


def test_sampling_adds_to_counters_and_appends_to_lists_keeping_the_newest(peer):
    peer.control(cmd="table", path=PATH, rows=[{"u32:STD_ID": 1, "u32:0x10002": 5}])
    c = connect(peer)
    sub = m2.Message()
    sub[K_ORIG] = 10
    c.request(PATH, CMD["CMD_SUBSCRIBE"], sub)
    K_COUNT = ids.make_key(ids.U32, 0x10002)
    K_VALUES = ids.make_key(ids.U64 | ids.ARRAY, 0x10004)
    K_TIMES = ids.make_key(ids.U32 | ids.ARRAY, 0x10005)
    r = peer.control(cmd="table_sample", path=PATH, id=1, add={"u32:0x10002": 10},
                     append={"u64[]:0x10004": [1, 2, 3], "u32[]:0x10005": [7, 8]}, keep=2)
    assert r["sent"] == 1
    o = objs(c.receive())[0]
    assert o[K_COUNT] == 15 and o[K_VALUES] == [2, 3] and o[K_TIMES] == [7, 8]
    peer.control(cmd="table_sample", path=PATH, id=1, append={"u64[]:0x10004": [4]}, keep=2)
    o = objs(c.receive())[0]
    assert o[K_VALUES] == [3, 4] and o[K_COUNT] == 15
    assert not peer.control(cmd="table_sample", path=PATH, id=9)["ok"]
