"""The demo router's live tables: rows present, counters and the log moving on
the demo clock (stepped by the test, never by waiting), edits against the tables
and the system objects."""
import json
import os
import struct
import zlib

import pytest

from routerpeer import demo_tables as demo
from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

CMD = ids.COMMANDS
ERR = ids.ERRORS
K_OBJS = demo.K_OBJS
K_ID = demo.K_ID
K_NEXTID = ids.make_key(ids.U32, 0xFE0005)
K_DEAD = ids.make_key(ids.U32, 0xFE0013)
K_ORIG = ids.make_key(ids.U32, 0xFF0012)
K_GETALLID = ids.make_key(ids.U32, 0xFE0003)


def objs(msg):
    return [m2.parse(bytes(x))[0] for x in msg.get(K_OBJS, [])]


def getall(c, path):
    out = []
    msg = m2.Message()
    while True:
        r = c.request(path, CMD["CMD_GETALL"], msg)
        out += objs(r)
        if K_GETALLID not in r:
            return out
        msg = m2.Message()
        msg[K_GETALLID] = r[K_GETALLID]


def by_id(rows):
    return {o[K_ID]: o for o in rows}


def subscribe(c, path, credit=10000):
    sub = m2.Message()
    sub[K_ORIG] = credit
    assert ids.K_ERRNO not in c.request(path, CMD["CMD_SUBSCRIBE"], sub)


def notification(c, path):
    """The next notification from that path (other paths' are skipped)."""
    for _ in range(50):
        n = c.receive()
        if n.get(ids.K_CMD) == CMD["CMD_NOTIFY"] and list(n.get(ids.K_FROM, [])) == list(path):
            return n
    raise AssertionError("no notification from %s" % (path,))


@pytest.fixture
def router(peer):
    assert peer.control(cmd="demo", seed=3)["ok"]
    return peer.demo


def advance(peer, seconds):
    r = peer.control(cmd="demo_advance", seconds=seconds)
    assert r["ok"], r
    return r


def test_every_table_has_its_rows(peer, router):
    c = connect(peer)
    names = [o[demo.K_NAME] for o in getall(c, demo.PATH_INTERFACES)]
    assert names == [b"ether1", b"ether2", b"ether3", b"ether4", b"wlan1", b"bridge"]
    addresses = by_id(getall(c, demo.PATH_ADDRESSES))
    assert addresses[1][demo.ADDR_ADDRESS] == demo.ip("192.168.88.1")
    assert addresses[1][demo.ADDR_MASK] == demo.ip("255.255.255.0")
    assert addresses[2][demo.K_DYNAMIC] is True
    routes = by_id(getall(c, demo.PATH_ROUTES))
    assert routes[1][demo.ROUTE_GATEWAY] == demo.ip("203.0.113.1") and routes[1][demo.ROUTE_DST] == 0
    leases = getall(c, demo.PATH_LEASES)
    assert len(leases) == 4 and all(len(o[demo.LEASE_MAC]) == 6 for o in leases)
    rules = getall(c, demo.PATH_FIREWALL)
    assert [o[K_ID] for o in rules] == [1, 2, 3, 4, 5, 6]
    assert rules[2][demo.FW_PORT_LOW] == 22 and rules[5][demo.K_DISABLED] is True
    log = getall(c, demo.PATH_LOG)
    assert len(log) == 4 and log[0][demo.LOG_MESSAGE] == b"router rebooted"
    # The identity and board facts the main window's title reads.
    ident = c.request(demo.PATH_IDENTITY, CMD["CMD_GET"])
    assert ident[demo.ID_IDENTITY] == b"HomeRouter" and ident[demo.ID_VERSION] == b"7.16"
    res = c.request(demo.PATH_RESOURCES, CMD["CMD_GET"])
    assert res[demo.RES_BOARD_NAME] == b"HX-5009" and res[demo.RES_ARCH_NAME] == b"arm64"
    clock = c.request(demo.PATH_CLOCK, CMD["CMD_GET"])
    assert clock[demo.CLOCK_DATE] + clock[demo.CLOCK_TIME] == demo.EPOCH


def test_counters_move_only_with_the_demo_clock(peer, router):
    c = connect(peer)
    before = by_id(getall(c, demo.PATH_INTERFACES))
    assert before[1][demo.IF_RX_BYTE] == 0
    # Less than a second: nothing runs.
    assert advance(peer, 0.5)["ran"] == 0
    assert by_id(getall(c, demo.PATH_INTERFACES))[1][demo.IF_RX_BYTE] == 0
    subscribe(c, demo.PATH_INTERFACES)
    assert advance(peer, 0.5)["ran"] == 1
    n = by_id(objs(notification(c, demo.PATH_INTERFACES)))
    first = n[1][demo.IF_RX_BYTE]
    assert first > 0 and n[1][demo.IF_TX_BYTE] > 0 and n[1][demo.IF_RX_PACKET] > 0
    # Interfaces without a link (ether3, ether4) are not in the notification.
    assert 3 not in n and 4 not in n
    assert advance(peer, 3)["ran"] == 3
    rows = by_id(getall(c, demo.PATH_INTERFACES))
    assert rows[1][demo.IF_RX_BYTE] > first
    assert rows[3][demo.IF_RX_BYTE] == 0
    # Uptime and the clock follow the same seconds.
    assert c.request(demo.PATH_RESOURCES, CMD["CMD_GET"])[demo.RES_UPTIME] == 4
    clock = c.request(demo.PATH_CLOCK, CMD["CMD_GET"])
    assert clock[demo.CLOCK_DATE] + clock[demo.CLOCK_TIME] == demo.EPOCH + 4
    # Accepting firewall rules count what passed.
    rules = by_id(getall(c, demo.PATH_FIREWALL))
    assert rules[1][demo.FW_BYTES] > 0 and rules[6][demo.FW_BYTES] == 0


def test_a_disabled_interface_stops_running_and_is_sampled_unchanged_twice(peer, router):
    c = connect(peer)
    subscribe(c, demo.PATH_INTERFACES)
    advance(peer, 1)
    notification(c, demo.PATH_INTERFACES)
    st = m2.Message()
    st[K_ID] = 1
    st[demo.K_DISABLED] = True
    c.request(demo.PATH_INTERFACES, CMD["CMD_SETOBJ"], st)
    row = by_id(objs(notification(c, demo.PATH_INTERFACES)))[1]
    assert row[demo.IF_RUNNING] is False
    # Two more samples with the same counters (the client's rates fall to zero), then none.
    seen = []
    for _ in range(3):
        advance(peer, 1)
        n = by_id(objs(notification(c, demo.PATH_INTERFACES)))
        seen.append(n[1][demo.IF_RX_BYTE] if 1 in n else None)
    assert seen == [row[demo.IF_RX_BYTE], row[demo.IF_RX_BYTE], None]
    st[demo.K_DISABLED] = False
    c.request(demo.PATH_INTERFACES, CMD["CMD_SETOBJ"], st)
    assert by_id(objs(notification(c, demo.PATH_INTERFACES)))[1][demo.IF_RUNNING] is True
    advance(peer, 1)
    assert by_id(objs(notification(c, demo.PATH_INTERFACES)))[1][demo.IF_RX_BYTE] > row[demo.IF_RX_BYTE]


def test_the_log_grows_and_keeps_its_newest_lines(peer, router):
    c = connect(peer)
    subscribe(c, demo.PATH_LOG)
    advance(peer, 5)
    n = objs(notification(c, demo.PATH_LOG))
    assert len(n) == 1 and n[0][K_ID] == 5 and n[0][demo.LOG_TIME] == demo.EPOCH + 5
    advance(peer, 10)
    log = getall(c, demo.PATH_LOG)
    assert len(log) == 7
    times = [o[demo.LOG_TIME] for o in log]
    assert times == sorted(times)
    # Past the limit the oldest lines go, each told as removed.
    router.advance(5 * demo.LOG_KEEP)
    log = getall(c, demo.PATH_LOG)
    assert len(log) == demo.LOG_KEEP and log[0][K_ID] > 7


def test_leases_count_down_and_renew_with_a_log_line(peer, router):
    c = connect(peer)
    lease = by_id(getall(c, demo.PATH_LEASES))[4]
    left = lease[demo.LEASE_EXPIRES]
    advance(peer, left - 1)
    assert by_id(getall(c, demo.PATH_LEASES))[4][demo.LEASE_EXPIRES] == 1
    advance(peer, 1)
    lease = by_id(getall(c, demo.PATH_LEASES))[4]
    assert lease[demo.LEASE_EXPIRES] == demo.LEASE_TIME and lease[demo.LEASE_LAST_SEEN] == 0
    texts = [o[demo.LOG_MESSAGE] for o in getall(c, demo.PATH_LOG)]
    assert b"defconf renewed 192.168.88.251 for B8:27:EB:77:88:99" in texts


def test_edits_against_the_tables(peer, router):
    c = connect(peer)
    subscribe(c, demo.PATH_FIREWALL)
    # Add a rule: it lands last, with the next id.
    add = m2.Message()
    add[demo.FW_CHAIN] = demo.CHAIN_INPUT
    add[demo.FW_ACTION] = demo.ACTION_DROP
    add[demo.K_DESCR] = b"new rule"
    r = c.request(demo.PATH_FIREWALL, CMD["CMD_ADDOBJ"], add)
    assert r[K_ID] == 7
    assert objs(notification(c, demo.PATH_FIREWALL))[0][demo.K_DESCR] == b"new rule"
    # Move it to the top: the ordered table tells the row after it.
    mv = m2.Message()
    mv[K_ID] = 7
    mv[K_NEXTID] = 1
    assert ids.K_ERRNO not in c.request(demo.PATH_FIREWALL, CMD["CMD_MOVEOBJ"], mv)
    moved = objs(notification(c, demo.PATH_FIREWALL))[0]
    assert moved[K_ID] == 7 and moved[K_NEXTID] == 1
    assert [o[K_ID] for o in getall(c, demo.PATH_FIREWALL)] == [7, 1, 2, 3, 4, 5, 6]
    # Edit and remove.
    st = m2.Message()
    st[K_ID] = 6
    st[demo.K_DISABLED] = False
    c.request(demo.PATH_FIREWALL, CMD["CMD_SETOBJ"], st)
    rm = m2.Message()
    rm[K_ID] = 2
    c.request(demo.PATH_FIREWALL, CMD["CMD_REMOVEOBJ"], rm)
    rules = by_id(getall(c, demo.PATH_FIREWALL))
    assert 2 not in rules and rules[6][demo.K_DISABLED] is False
    # The counters go on over the edited list, and a removed row stays removed.
    advance(peer, 2)
    rules = by_id(getall(c, demo.PATH_FIREWALL))
    assert 2 not in rules and rules[6][demo.FW_BYTES] > 0
    # A disabled interface stops counting.
    st = m2.Message()
    st[K_ID] = 1
    st[demo.K_DISABLED] = True
    c.request(demo.PATH_INTERFACES, CMD["CMD_SETOBJ"], st)
    before = by_id(getall(c, demo.PATH_INTERFACES))[1][demo.IF_RX_BYTE]
    advance(peer, 2)
    assert by_id(getall(c, demo.PATH_INTERFACES))[1][demo.IF_RX_BYTE] == before
    # A removed lease is not brought back by the countdown.
    rm = m2.Message()
    rm[K_ID] = 4
    c.request(demo.PATH_LEASES, CMD["CMD_REMOVEOBJ"], rm)
    advance(peer, 60)
    assert 4 not in by_id(getall(c, demo.PATH_LEASES))


def test_an_address_gets_its_network_from_the_router(peer, router):
    c = connect(peer)
    add = m2.Message()
    add[demo.ADDR_ADDRESS] = demo.ip("10.20.30.1")
    add[demo.ADDR_MASK] = demo.mask(24)
    add[demo.ADDR_INTERFACE] = 2
    oid = c.request(demo.PATH_ADDRESSES, CMD["CMD_ADDOBJ"], add)[K_ID]
    assert by_id(getall(c, demo.PATH_ADDRESSES))[oid][demo.ADDR_NETWORK] == demo.ip("10.20.30.0")
    # A new mask moves the network with it.
    st = m2.Message()
    st[K_ID] = oid
    st[demo.ADDR_MASK] = demo.mask(16)
    c.request(demo.PATH_ADDRESSES, CMD["CMD_SETOBJ"], st)
    assert by_id(getall(c, demo.PATH_ADDRESSES))[oid][demo.ADDR_NETWORK] == demo.ip("10.20.0.0")


def test_system_objects_get_set_and_notify(peer, router):
    c = connect(peer)
    # No policy entries: what the user may do follows the login's policy bits.
    r = c.request(demo.PATH_IDENTITY, CMD["CMD_GETPOLICIES"])
    assert ids.K_ERRNO not in r and objs(r) == []
    st = m2.Message()
    st[demo.ID_IDENTITY] = b"Office"
    assert ids.K_ERRNO not in c.request(demo.PATH_IDENTITY, CMD["CMD_SET"], st)
    assert c.request(demo.PATH_IDENTITY, CMD["CMD_GET"])[demo.ID_IDENTITY] == b"Office"
    # Undo and redo take the name back and forth (the connection's requests are
    # answered in order, so each look comes after the step).
    for step, name in ((0x80001, b"HomeRouter"), (0x80002, b"Office")):
        c.request([17], step, m2.Message())
        assert c.request(demo.PATH_IDENTITY, CMD["CMD_GET"])[demo.ID_IDENTITY] == name
    # The version is the router's, not the user's.
    st = m2.Message()
    st[demo.ID_VERSION] = b"9.99"
    r = c.request(demo.PATH_IDENTITY, CMD["CMD_SET"], st)
    assert r[ids.K_ERRNO] == ERR["ERROR_NOTALLOWED"]
    assert c.request(demo.PATH_IDENTITY, CMD["CMD_GET"])[demo.ID_VERSION] == b"7.16"
    # Subscribers of the resources get each second's values, without an id.
    c.request(demo.PATH_RESOURCES, CMD["CMD_SUBSCRIBE"])
    advance(peer, 1)
    e = objs(notification(c, demo.PATH_RESOURCES))[0]
    assert K_ID not in e and e[demo.RES_UPTIME] == 1 and 0 < e[demo.RES_CPU_LOAD] <= 100
    assert e[demo.RES_FREE_MEMORY] < e[demo.RES_TOTAL_MEMORY]


def test_same_seed_same_figures(peer):
    from routerpeer.server import Peer
    other = Peer(profile={"user": "admin", "password": "pw"})
    try:
        a = demo.install(peer, seed=11)
        b = demo.install(other, seed=11)
        a.advance(30)
        b.advance(30)
        assert a.interfaces.describe_rows() == b.interfaces.describe_rows()
        assert a.resources.fields == b.resources.fields
    finally:
        other.close()


# The demo descriptor package against the demo router: every field a descriptor
# binds is one the router serves, with the same value type.
PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo", "package")
LETTERS = {"s": ids.STRING, "u": ids.U32, "q": ids.U64, "b": ids.BOOL, "r": ids.RAW,
           "a": ids.ADDR6, "m": ids.MESSAGE, "U": ids.U32 | ids.ARRAY, "S": ids.STRING | ids.ARRAY}
FIXED = {"enable": ids.make_key(ids.BOOL, 0xFE000A), "invalid": ids.make_key(ids.BOOL, 0xFE0008),
         "dynamic": ids.make_key(ids.BOOL, 0xFE0007), "comment": ids.make_key(ids.STRING, 0xFE0009)}


def package_containers():
    out = []
    for name in sorted(os.listdir(PACKAGE)):
        if name.endswith(".jg"):
            with open(os.path.join(PACKAGE, name), "rb") as f:
                for svc in json.loads(f.read().decode("utf-8")):
                    # A terminal opens the router's console, no table or object.
                    out += [(name, svc, c) for c in svc["c"] if "path" in c]
    return out


def slot_keys(slot):
    """The message keys a slot binds."""
    if slot["type"] in FIXED:
        return [FIXED[slot["type"]]]
    keys = []
    for k in ("id", "maskid", "highid", "portid", "timeid"):
        v = slot.get(k)
        if isinstance(v, str):
            keys.append(ids.make_key(LETTERS[v[0]], int(v[1:], 16)))
    return keys


def served_fields(router, path):
    path = tuple(path)
    if path in router.tables:
        fields = {}
        for _, row in router.tables[path].rows:
            fields.update(row)
        return fields
    return dict(router.items[path].fields)


def test_package_binds_only_what_the_demo_router_serves(peer):
    router = demo.install(peer)
    containers = package_containers()
    served = set(router.tables) | set(router.items)
    assert {tuple(c["path"]) for _, _, c in containers} == served
    for name, svc, c in containers:
        fields = served_fields(router, c["path"])
        for slot in c["c"]:
            for key in slot_keys(slot):
                assert key in fields, "%s %s/%s: %s binds %s, which %s does not serve" % (
                    name, svc["name"], c["title"], slot.get("name", slot["type"]), hex(key), c["path"])
            values = slot.get("values", {})
            if slot["type"] == "enm" and values.get("type") == "static":
                m = values["map"]
                known = set(range(len(m))) if isinstance(m, list) else {int(k) for k in m}
                key = slot_keys(slot)[0]
                for _, row in router.tables.get(tuple(c["path"]), Table0()).rows:
                    assert row[key] in known, "%s %s: value %d has no name" % (
                        c["title"], slot["name"], row[key])
            if values.get("type") == "dynamic" or values.get("values", {}).get("type") == "dynamic":
                path = values.get("path") or values["values"]["path"]
                assert tuple(path) in router.tables


class Table0:
    rows = ()


def test_package_layout():
    names = sorted(os.listdir(PACKAGE))
    assert {"halvnix.jg", "icons.png", "icons24.png", "icons32.png", "version", "skins"} <= set(names)
    with open(os.path.join(PACKAGE, "version")) as f:
        assert f.read().strip() == demo.VERSION
    for name, size in (("icons.png", 16), ("icons24.png", 24), ("icons32.png", 32)):
        with open(os.path.join(PACKAGE, name), "rb") as f:
            data = f.read()
        assert data[:8] == b"\x89PNG\r\n\x1a\n"
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
        # The client cuts 32 icons a row from RGBA sheets with 8 bits a channel.
        assert (width, depth, colour, interlace) == (32 * size, 8, 6, 0) and height % size == 0
    with open(os.path.join(PACKAGE, "skins", "demo.json"), "rb") as f:
        skin = json.loads(f.read().decode("utf-8"))
    services = {svc["name"] for _, svc, _ in package_containers()}
    assert set(skin) <= services


def sheet_rows(data):
    """The RGBA rows of an icon sheet as make_icons.py writes it (no row filters)."""
    width, height = struct.unpack(">II", data[16:24])
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(r[0] == 0 for r in rows)
    return [r[1:] for r in rows]


def test_every_launcher_entry_shows_a_drawn_icon():
    # An entry of its own needs an "icon", a group a "groupIcon"; every index the
    # package names is drawn in each sheet (some pixel not transparent).
    used = set()
    for name in sorted(os.listdir(PACKAGE)):
        if not name.endswith(".jg"):
            continue
        with open(os.path.join(PACKAGE, name), "rb") as f:
            for svc in json.loads(f.read().decode("utf-8")):
                key = "groupIcon" if "group" in svc else "icon"
                assert svc.get(key, 0) > 0, (name, svc["name"], key)
                used.add(svc[key])
                for c in svc["c"]:
                    used.update(int(v) for v in c.get("icons", {}).values())
    for sheet, size in (("icons.png", 16), ("icons24.png", 24), ("icons32.png", 32)):
        with open(os.path.join(PACKAGE, sheet), "rb") as f:
            rows = sheet_rows(f.read())
        for index in sorted(used):
            alpha = [row[4 * x + 3] for row in rows[:size] for x in range(index * size, (index + 1) * size)]
            assert any(alpha), (sheet, index)


def test_event_log_keeps_the_newest_when_bounded(peer):
    peer.events.keep = 3
    for i in range(5):
        peer.events.add(None, "note", n=i)
    evs = peer.events.list("note")
    assert [e["n"] for e in evs] == [2, 3, 4] and evs[-1]["seq"] == peer.events.seq


def test_the_clock_ticks_quietly_and_tells_when_it_is_set(peer, router):
    c = connect(peer)
    # The main window's subscription: its own notify command, no reply asked.
    sub = m2.Message()
    sub[demo.K_NOTIFYCMD] = 0x60001
    c.send(sub, list(demo.PATH_CLOCK), reply=False, cmd=CMD["CMD_SUBSCRIBE"])
    assert peer.control(cmd="wait", event="message", path=list(demo.PATH_CLOCK),
                        cmd_value="CMD_SUBSCRIBE", timeout_ms=3000)["ok"]
    advance(peer, 3)
    # The clock moved, and nobody was told (the next message is the reply).
    clock = c.request(demo.PATH_CLOCK, CMD["CMD_GET"])
    assert clock[demo.CLOCK_DATE] + clock[demo.CLOCK_TIME] == demo.EPOCH + 3
    # Setting it: the subscriber hears of it with its command; the router keeps the new time.
    st = m2.Message()
    st[demo.CLOCK_TIME] = 12 * 3600
    st[demo.CLOCK_DATE] = demo.EPOCH - demo.EPOCH % 86400 + 86400
    c.send(st, list(demo.PATH_CLOCK), cmd=CMD["CMD_SET"])
    n = c.receive()
    while n.get(ids.K_TYPE) == ids.TYPE_REPLY:
        n = c.receive()
    assert n[ids.K_CMD] == 0x60001 and list(n[ids.K_FROM]) == list(demo.PATH_CLOCK)
    assert objs(n)[0][demo.CLOCK_TIME] == 12 * 3600
    set_to = demo.EPOCH - demo.EPOCH % 86400 + 86400 + 12 * 3600
    advance(peer, 2)
    clock = c.request(demo.PATH_CLOCK, CMD["CMD_GET"])
    assert clock[demo.CLOCK_DATE] + clock[demo.CLOCK_TIME] == set_to + 2
    # The log line of the fifth second carries the new time.
    assert getall(c, demo.PATH_LOG)[-1][demo.LOG_TIME] == set_to + 2
    # The time zone is the router's.
    st = m2.Message()
    st[demo.CLOCK_GMT_OFFSET] = 0
    assert c.request(demo.PATH_CLOCK, CMD["CMD_SET"], st)[ids.K_ERRNO] == ERR["ERROR_NOTALLOWED"]
