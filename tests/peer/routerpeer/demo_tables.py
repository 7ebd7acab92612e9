"""The demo router: the live tables of a small home router, for `peer.py --demo`.

Interfaces whose traffic counters grow every second, IP addresses, routes, DHCP
leases that count down, an ordered list of firewall rules whose counters grow,
a log that grows, and the system objects the client's main window reads: the
clock {24, 0}, the identity {24, 1} and the system resources {24, 2}.

The field ids match the demo descriptor package (tests/peer/demo/package): a
descriptor "u3" is the u32 field 3 here, "q5" the u64 field 5, and so on.

Time is the demo's own clock: `DemoRouter.advance(seconds)` runs the changes of
that many seconds at once, so tests step it; `DemoTicker` steps it once a second
for the real demo router.
"""
import ipaddress
import math
import random
import threading
import time

from . import history, ids, m2
from .handlers import Handler, make_reply, make_error
from .ids import BOOL, U32, U64, STRING, RAW, MESSAGE, ARRAY, K_TO, K_FROM, K_CMD
from .objects import Table

CMD = ids.COMMANDS
ERR = ids.ERRORS


def u32(n):
    return ids.make_key(U32, n)


def u64(n):
    return ids.make_key(U64, n)


def s(n):
    return ids.make_key(STRING, n)


def b(n):
    return ids.make_key(BOOL, n)


def r(n):
    return ids.make_key(RAW, n)


K_ID = u32(0xFE0001)
K_OBJS = ids.make_key(MESSAGE | ARRAY, 0xFE0002)
K_DYNAMIC = b(0xFE0007)
K_INACTIVE = b(0xFE0008)
K_DESCR = s(0xFE0009)
K_DISABLED = b(0xFE000A)
K_NAME = s(0xFE0010)
K_NOTIFYCMD = u32(0xFF0011)

# Router paths of the demo's tables and objects.
PATH_INTERFACES = (20, 0)
PATH_ADDRESSES = (26, 1)
PATH_ROUTES = (26, 2)
PATH_LEASES = (30, 3)
PATH_FIREWALL = (40, 1)
PATH_LOG = (48, 1)
PATH_CLOCK = (24, 0)
PATH_IDENTITY = (24, 1)
PATH_RESOURCES = (24, 2)

# Interfaces (20, 0).
IF_TYPE, IF_MTU, IF_MAC, IF_RX_BYTE, IF_TX_BYTE, IF_RX_PACKET, IF_TX_PACKET = (
    u32(2), u32(3), r(4), u64(5), u64(6), u64(7), u64(8))
IF_RUNNING, IF_LINK_DOWNS = b(9), u32(0xA)
IF_ETHER, IF_BRIDGE, IF_VLAN, IF_WLAN = 1, 2, 3, 4
# IP addresses (26, 1).
ADDR_ADDRESS, ADDR_MASK, ADDR_NETWORK, ADDR_INTERFACE = u32(1), u32(2), u32(3), u32(4)
# Routes (26, 2).
ROUTE_DST, ROUTE_MASK, ROUTE_GATEWAY, ROUTE_DISTANCE, ROUTE_INTERFACE, ROUTE_SCOPE = (
    u32(1), u32(2), u32(3), u32(4), u32(5), u32(6))
# DHCP leases (30, 3).
LEASE_ADDRESS, LEASE_MAC, LEASE_HOST, LEASE_SERVER, LEASE_EXPIRES, LEASE_LAST_SEEN, LEASE_STATUS = (
    u32(1), r(2), s(4), s(5), u32(6), u32(7), u32(8))
LEASE_WAITING, LEASE_OFFERED, LEASE_BOUND = 0, 1, 2
LEASE_TIME = 600
# Firewall rules (40, 1), ordered.
FW_CHAIN, FW_ACTION, FW_PROTOCOL, FW_SRC, FW_SRC_MASK, FW_DST, FW_DST_MASK = (
    u32(1), u32(2), u32(3), u32(4), u32(5), u32(6), u32(7))
FW_PORT_LOW, FW_PORT_HIGH, FW_IN_INTERFACE, FW_BYTES, FW_PACKETS = (
    u32(8), u32(9), u32(0xA), u64(0xB), u64(0xC))
CHAIN_INPUT, CHAIN_FORWARD, CHAIN_OUTPUT = 0, 1, 2
ACTION_ACCEPT, ACTION_DROP, ACTION_REJECT, ACTION_LOG = 0, 1, 2, 3
# Log (48, 1).
LOG_TIME, LOG_TOPICS, LOG_MESSAGE = u32(1), s(2), s(3)
LOG_KEEP = 1000
# Clock (24, 0).
CLOCK_TIME, CLOCK_DATE, CLOCK_GMT_OFFSET = u32(1), u32(2), u32(3)
# Identity (24, 1).
ID_IDENTITY, ID_VERSION, ID_BUILD_TIME = s(1), s(2), s(3)
# System resources (24, 2).
RES_UPTIME, RES_FREE_MEMORY, RES_TOTAL_MEMORY, RES_CPU_LOAD = u32(1), u32(3), u32(4), u32(5)
RES_FREE_HDD, RES_TOTAL_HDD, RES_BOARD_NAME, RES_ARCH_NAME = u32(6), u32(7), s(8), s(9)
RES_CPU, RES_CPU_COUNT, RES_CPU_FREQUENCY = s(0xA), u32(0xB), u32(0xC)

VERSION = "7.16"
BOARD_NAME = "HX-5009"
ARCH_NAME = "arm64"
# 2026-12-14 09:00:00 UTC: the demo router's clock at its start.
EPOCH = 1797238800


def ip(text):
    """An IPv4 address (or mask) as the u32 the client keeps: the address bytes
    in memory order, the first byte lowest."""
    return int.from_bytes(ipaddress.IPv4Address(text).packed, "little")


def _address_network(row):
    """A router works out an address's network from its address and mask."""
    if ADDR_ADDRESS in row and ADDR_MASK in row:
        row[ADDR_NETWORK] = row[ADDR_ADDRESS] & row[ADDR_MASK]


def mask(prefix):
    return ip(str(ipaddress.IPv4Network("0.0.0.0/%d" % prefix).netmask))


def mac(text):
    return bytes.fromhex(text.replace(":", ""))


def _msg(fields):
    m = m2.Message()
    for k, v in fields.items():
        m[k] = v
    return m


class DemoClock:
    """Seconds since the demo started; only `advance` moves it."""

    def __init__(self, start=0.0):
        self.now = float(start)

    def advance(self, seconds):
        self.now += seconds
        return self.now


class ItemObject:
    """One router object that is not part of a table (the clock, the identity,
    the system resources): CMD_GET answers its fields, CMD_SET merges fields
    into it (when writable; `on_set` may turn them into other changes),
    subscribers get every change as a notification whose STD_OBJS element
    carries no STD_ID, with the command they asked for in SYS_NOTIFYCMD
    (CMD_NOTIFY otherwise)."""

    def __init__(self, peer, path, fields, writable=(), on_set=None):
        self.peer = peer
        self.path = tuple(path)
        self.lock = threading.RLock()
        self.fields = _msg(fields)
        self.writable = set(writable)
        self.on_set = on_set
        self.subscribers = {}  # conn id -> {"to": [...], "conn": conn, "cmd": command}

    def handle(self, request, conn):
        cmd = request.get(K_CMD)
        with self.lock:
            if cmd == CMD["CMD_GET"] or cmd == CMD["CMD_GETOBJ"]:
                rep = make_reply(request)
                rep.update(self.fields)
                return [(rep, {})]
            if cmd == CMD["CMD_GETPOLICIES"]:
                rep = make_reply(request)
                rep[K_OBJS] = []
                return [(rep, {})]
            if cmd == CMD["CMD_SUBSCRIBE"]:
                self.subscribers[conn.id] = {"to": request.frm, "conn": conn,
                                             "cmd": request.get(K_NOTIFYCMD, CMD["CMD_NOTIFY"])}
                return [(make_reply(request), {})]
            if cmd == CMD["CMD_UNSUBSCRIBE"]:
                self.subscribers.pop(conn.id, None)
                return [(make_reply(request), {})]
            if cmd == CMD["CMD_SET"]:
                changes = {}
                for k, v in request.items():
                    if ((k & ids.ID_MASK) >> 16) == 0xFF:
                        continue
                    if k not in self.writable:
                        if self.fields.get(k) != v:
                            return [(make_error(request, ERR["ERROR_NOTALLOWED"],
                                                "read-only field"), {})]
                        continue
                    changes[k] = v
                if self.on_set:
                    changes = self.on_set(changes)
                elif changes:
                    # Undo and redo take the fields back and forth (a clock set is
                    # not a change to take back: the time has moved on).
                    was = {k: self.fields.get(k) for k in changes}
                    history.of(self.peer).record(_ItemSet(self, was, dict(changes)))
                self.fields.update(changes)
                out = [(make_reply(request), {})]
                if changes:
                    out.append((None, {"after": self.notify}))
                return out
        return [(make_error(request, ERR["ERROR_NOTIMP"]), {})]

    def update(self, changes, notify=True):
        with self.lock:
            self.fields.update(changes)
        if notify:
            self.notify()

    def notify(self):
        with self.lock:
            subs = list(self.subscribers.values())
            element = m2.flatten(self.fields)
        told = 0
        for sub in subs:
            msg = m2.Message()
            msg[K_TO] = list(sub["to"])
            msg[K_FROM] = list(self.path)
            msg[K_CMD] = sub["cmd"]
            msg[K_OBJS] = [element]
            if sub["conn"].secure.send_message(msg):
                told += 1
        return told


class _ItemSet:
    def __init__(self, item, was, now):
        self.item, self.was, self.now = item, was, now

    def _to(self, fields):
        # None: a field the item did not have.
        with self.item.lock:
            for k, v in fields.items():
                if v is None:
                    self.item.fields.pop(k, None)
                else:
                    self.item.fields[k] = v
        self.item.notify()

    def undo(self):
        self._to(self.was)

    def redo(self):
        self._to(self.now)


def _generated_interfaces(count, first_id):
    """count idle VLAN interfaces, for a table of many rows (benchmarks)."""
    return [_msg({
        K_ID: first_id + i, K_NAME: ("vlan%d" % (i + 1)).encode(), IF_TYPE: IF_VLAN,
        IF_MTU: 1500, IF_MAC: mac("4c:5e:0c:%02x:%02x:%02x" % ((i >> 16) & 255, (i >> 8) & 255, i & 255)),
        IF_RUNNING: False, K_DISABLED: False, IF_RX_BYTE: 0, IF_TX_BYTE: 0, IF_RX_PACKET: 0,
        IF_TX_PACKET: 0, IF_LINK_DOWNS: 0, K_DESCR: ("generated %d" % (i + 1)).encode()})
        for i in range(count)]


def _interfaces():
    rows = [
        ("ether1", IF_ETHER, "wan", "4c:5e:0c:10:20:01", 950_000, 120_000),
        ("ether2", IF_ETHER, "", "4c:5e:0c:10:20:02", 60_000, 240_000),
        ("ether3", IF_ETHER, "", "4c:5e:0c:10:20:03", 0, 0),
        ("ether4", IF_ETHER, "", "4c:5e:0c:10:20:04", 0, 0),
        ("wlan1", IF_WLAN, "home wireless", "4c:5e:0c:10:20:05", 180_000, 420_000),
        ("bridge", IF_BRIDGE, "defconf", "4c:5e:0c:10:20:02", 250_000, 700_000),
    ]
    out = []
    for i, (name, kind, comment, hw, rx_rate, tx_rate) in enumerate(rows, 1):
        running = rx_rate > 0 or tx_rate > 0
        out.append({
            "id": i, "rx_rate": rx_rate, "tx_rate": tx_rate,
            "row": _msg({
                K_ID: i, K_NAME: name.encode(), IF_TYPE: kind,
                IF_MTU: 1500, IF_MAC: mac(hw), IF_RUNNING: running, K_DISABLED: False,
                IF_RX_BYTE: 0, IF_TX_BYTE: 0, IF_RX_PACKET: 0, IF_TX_PACKET: 0,
                IF_LINK_DOWNS: 0 if running else 1, K_DESCR: comment.encode(),
            })})
    return out


class DemoRouter:
    """The demo's tables and objects on a peer, and the changes of each second."""

    def __init__(self, peer, clock=None, seed=7, generated=0):
        self.peer = peer
        self.generated = int(generated)
        self.clock = clock or DemoClock()
        self.rand = random.Random(seed)
        self.lock = threading.RLock()
        self.seconds = 0  # whole seconds run so far
        self.clock_offset = 0  # what setting the clock moved it by
        self.tables = {}
        self.items = {}
        self._traffic = {}
        self._install()

    # Set-up.
    def _table(self, path, rows, ordered=False, defaults=None, derive=None):
        t = Table(self.peer, path, rows=rows, ordered=ordered, defaults=defaults, derive=derive)
        self.tables[tuple(path)] = t
        if not hasattr(self.peer, "tables"):
            self.peer.tables = {}
        self.peer.tables[tuple(path)] = t
        self.peer.registry.add(Handler(path, None, fn=t.handle, prefix=True))
        return t

    def _item(self, path, fields, writable=(), on_set=None):
        o = ItemObject(self.peer, path, fields, writable, on_set)
        self.items[tuple(path)] = o
        self.peer.registry.add(Handler(path, None, fn=o.handle))
        return o

    def _install(self):
        ifaces = _interfaces()
        self._traffic = {i["id"]: (i["rx_rate"], i["tx_rate"]) for i in ifaces}
        rows = [i["row"] for i in ifaces] + _generated_interfaces(self.generated, len(ifaces) + 1)
        self.interfaces = self._table(PATH_INTERFACES, rows,
                                      defaults={"u32:0x3": 1500, "u32:0x2": IF_VLAN},
                                      derive=self._interface_state)
        # Interfaces gone quiet (disabled, or down) and the samples sent since: two
        # unchanged samples bring the client's rates to zero.
        self._quiet = {}
        self.addresses = self._table(PATH_ADDRESSES, [
            _msg({K_ID: 1, ADDR_ADDRESS: ip("192.168.88.1"), ADDR_MASK: mask(24),
                  ADDR_NETWORK: ip("192.168.88.0"), ADDR_INTERFACE: 6, K_DISABLED: False,
                  K_DYNAMIC: False, K_INACTIVE: False, K_DESCR: b"defconf"}),
            _msg({K_ID: 2, ADDR_ADDRESS: ip("203.0.113.45"), ADDR_MASK: mask(24),
                  ADDR_NETWORK: ip("203.0.113.0"), ADDR_INTERFACE: 1, K_DISABLED: False,
                  K_DYNAMIC: True, K_INACTIVE: False, K_DESCR: b""}),
            _msg({K_ID: 3, ADDR_ADDRESS: ip("10.10.10.1"), ADDR_MASK: mask(30),
                  ADDR_NETWORK: ip("10.10.10.0"), ADDR_INTERFACE: 3, K_DISABLED: True,
                  K_DYNAMIC: False, K_INACTIVE: True, K_DESCR: b"lab link"}),
        ], derive=_address_network)
        self.routes = self._table(PATH_ROUTES, [
            _msg({K_ID: 1, ROUTE_DST: 0, ROUTE_MASK: 0, ROUTE_GATEWAY: ip("203.0.113.1"),
                  ROUTE_DISTANCE: 1, ROUTE_INTERFACE: 1, ROUTE_SCOPE: 30,
                  K_DISABLED: False, K_DYNAMIC: True, K_INACTIVE: False, K_DESCR: b""}),
            _msg({K_ID: 2, ROUTE_DST: ip("192.168.88.0"), ROUTE_MASK: mask(24), ROUTE_GATEWAY: 0,
                  ROUTE_DISTANCE: 0, ROUTE_INTERFACE: 6, ROUTE_SCOPE: 10,
                  K_DISABLED: False, K_DYNAMIC: True, K_INACTIVE: False, K_DESCR: b""}),
            _msg({K_ID: 3, ROUTE_DST: ip("203.0.113.0"), ROUTE_MASK: mask(24), ROUTE_GATEWAY: 0,
                  ROUTE_DISTANCE: 0, ROUTE_INTERFACE: 1, ROUTE_SCOPE: 10,
                  K_DISABLED: False, K_DYNAMIC: True, K_INACTIVE: False, K_DESCR: b""}),
            _msg({K_ID: 4, ROUTE_DST: ip("172.16.0.0"), ROUTE_MASK: mask(12),
                  ROUTE_GATEWAY: ip("10.10.10.2"), ROUTE_DISTANCE: 1, ROUTE_INTERFACE: 3,
                  ROUTE_SCOPE: 30, K_DISABLED: False, K_DYNAMIC: False, K_INACTIVE: True,
                  K_DESCR: b"lab networks"}),
        ], defaults={"u32:0x4": 1, "u32:0x6": 30})
        leases = [
            ("192.168.88.254", "3c:22:fb:01:02:03", "laptop", 580),
            ("192.168.88.253", "a4:83:e7:11:22:33", "phone", 301),
            ("192.168.88.252", "00:1b:63:44:55:66", "printer", 122),
            ("192.168.88.251", "b8:27:eb:77:88:99", "raspberrypi", 45),
        ]
        self.leases = self._table(PATH_LEASES, [
            _msg({K_ID: i, LEASE_ADDRESS: ip(a), LEASE_MAC: mac(hw), LEASE_HOST: host.encode(),
                  LEASE_SERVER: b"defconf", LEASE_EXPIRES: left, LEASE_LAST_SEEN: LEASE_TIME - left,
                  LEASE_STATUS: LEASE_BOUND, K_DYNAMIC: True, K_DISABLED: False, K_DESCR: b""})
            for i, (a, hw, host, left) in enumerate(leases, 1)
        ], defaults={"string:0x5": "defconf"})
        self.firewall = self._table(PATH_FIREWALL, [
            self._rule(1, CHAIN_INPUT, ACTION_ACCEPT, 0, comment="accept established,related"),
            self._rule(2, CHAIN_INPUT, ACTION_ACCEPT, 1, comment="accept ICMP"),
            self._rule(3, CHAIN_INPUT, ACTION_ACCEPT, 6, dst="192.168.88.1", ports=(22, 22),
                       iface=6, comment="ssh from the LAN"),
            self._rule(4, CHAIN_INPUT, ACTION_DROP, 0, iface=1, comment="drop all from WAN"),
            self._rule(5, CHAIN_FORWARD, ACTION_ACCEPT, 0, comment="accept forward"),
            self._rule(6, CHAIN_FORWARD, ACTION_DROP, 6, ports=(23, 23), disabled=True,
                       comment="no telnet"),
        ], ordered=True, defaults={"u32:0x1": CHAIN_FORWARD, "u32:0x2": ACTION_ACCEPT})
        self.log = self._table(PATH_LOG, [])
        self._log_line("system,info", "router rebooted")
        self._log_line("interface,info", "ether1 link up (speed 1G, full duplex)")
        self._log_line("dhcp,info", "defconf assigned 192.168.88.254 to 3C:22:FB:01:02:03")
        self._log_line("system,info,account", "user admin logged in from 127.0.0.1 via ruvelo")
        now = EPOCH
        self.clock_item = self._item(PATH_CLOCK, {
            CLOCK_TIME: now % 86400, CLOCK_DATE: now - now % 86400, CLOCK_GMT_OFFSET: 3600},
            writable=(CLOCK_TIME, CLOCK_DATE), on_set=self._set_clock)
        self.identity = self._item(PATH_IDENTITY, {
            ID_IDENTITY: b"HomeRouter", ID_VERSION: VERSION.encode(),
            ID_BUILD_TIME: b"Dec/01/2026 10:00:00"}, writable=(ID_IDENTITY,))
        self.resources = self._item(PATH_RESOURCES, {
            RES_UPTIME: 0, RES_FREE_MEMORY: 812 * 2**20, RES_TOTAL_MEMORY: 1024 * 2**20,
            RES_CPU_LOAD: 3, RES_FREE_HDD: 96 * 2**20, RES_TOTAL_HDD: 128 * 2**20,
            RES_BOARD_NAME: BOARD_NAME.encode(), RES_ARCH_NAME: ARCH_NAME.encode(),
            RES_CPU: b"ARM64", RES_CPU_COUNT: 4, RES_CPU_FREQUENCY: 1400})

    @staticmethod
    def _rule(i, chain, action, proto, dst=None, ports=(0, 0), iface=0, disabled=False,
              comment=""):
        return _msg({
            K_ID: i, FW_CHAIN: chain, FW_ACTION: action, FW_PROTOCOL: proto,
            FW_SRC: 0, FW_SRC_MASK: 0, FW_DST: ip(dst) if dst else 0,
            FW_DST_MASK: mask(32) if dst else 0, FW_PORT_LOW: ports[0], FW_PORT_HIGH: ports[1],
            FW_IN_INTERFACE: iface, FW_BYTES: 0, FW_PACKETS: 0, K_DISABLED: disabled,
            K_INACTIVE: False, K_DYNAMIC: False, K_DESCR: comment.encode()})

    # The router's clock.
    def router_time(self):
        return EPOCH + self.seconds + self.clock_offset

    def _set_clock(self, changes):
        """Setting the clock moves the router's time (and so the log's) from now on."""
        with self.clock_item.lock:
            date = changes.get(CLOCK_DATE, self.clock_item.fields.get(CLOCK_DATE, 0))
            tod = changes.get(CLOCK_TIME, self.clock_item.fields.get(CLOCK_TIME, 0))
        self.clock_offset = date - date % 86400 + tod % 86400 - EPOCH - self.seconds
        now = self.router_time()
        return {CLOCK_TIME: now % 86400, CLOCK_DATE: now - now % 86400}

    def _log_line(self, topics, text):
        """Appends a log line and drops the oldest beyond LOG_KEEP; -> the elements
        to notify."""
        t = self.log
        with t.lock:
            oid = t.next_id
            t.next_id += 1
            row = _msg({K_ID: oid, LOG_TIME: self.router_time(), LOG_TOPICS: topics.encode(),
                        LOG_MESSAGE: text.encode()})
            t.rows.append([oid, row])
            out = [row.copy()]
            while len(t.rows) > LOG_KEEP:
                dead = t.rows.pop(0)[0]
                e = m2.Message()
                e[K_ID] = dead
                e[ids.make_key(U32, 0xFE0013)] = 1
                out.append(e)
        return out

    # The changes of each second.
    def advance(self, seconds):
        """Moves the demo clock on and runs every whole second it passed."""
        self.clock.advance(seconds)
        return self.run_until(self.clock.now)

    def run_until(self, now):
        """Runs the seconds up to the clock time `now`; -> how many ran."""
        ran = 0
        with self.lock:
            while self.seconds + 1 <= now:
                self._second()
                ran += 1
        return ran

    @staticmethod
    def _changed(table, oid, changes):
        """Applies changes to a row that is still there; -> its element or None."""
        with table.lock:
            i = table._index(oid)
            if i < 0:
                return None
            table.rows[i][1].update(changes)
            return table._element(oid)

    def _interface_state(self, row):
        """An interface runs while it is enabled and has a link (traffic)."""
        rx_rate, tx_rate = self._traffic.get(row.get(K_ID), (0, 0))
        row[IF_RUNNING] = not row.get(K_DISABLED) and (rx_rate > 0 or tx_rate > 0)

    def _second(self):
        self.seconds += 1
        sec = self.seconds
        wave = 0.5 + 0.5 * math.sin(sec / 9.0)

        # Interfaces: traffic on the running ones; one that stopped is sampled twice
        # more unchanged, as a router goes on reporting it, so its rates fall to zero.
        elements = []
        fw_bytes = 0
        with self.interfaces.lock:
            rows = [(rid, row) for rid, row in self.interfaces.rows]
        for rid, row in rows:
            if row.get(K_DISABLED) or not row.get(IF_RUNNING):
                quiet = self._quiet.get(rid, 2)
                if quiet < 2:
                    self._quiet[rid] = quiet + 1
                    e = self._changed(self.interfaces, rid, {})
                    if e is not None:
                        elements.append(e)
                continue
            self._quiet[rid] = 0
            rx_rate, tx_rate = self._traffic.get(rid, (20_000, 20_000))
            rx = int(rx_rate * (0.6 + 0.8 * wave) * (0.9 + 0.2 * self.rand.random()))
            tx = int(tx_rate * (0.6 + 0.8 * (1 - wave)) * (0.9 + 0.2 * self.rand.random()))
            fw_bytes += rx
            e = self._changed(self.interfaces, rid, {
                IF_RX_BYTE: row.get(IF_RX_BYTE, 0) + rx, IF_TX_BYTE: row.get(IF_TX_BYTE, 0) + tx,
                IF_RX_PACKET: row.get(IF_RX_PACKET, 0) + rx // 900 + 1,
                IF_TX_PACKET: row.get(IF_TX_PACKET, 0) + tx // 900 + 1})
            if e is not None:
                elements.append(e)
        if elements:
            self.interfaces.notify(elements)

        # Firewall: the enabled accept and drop rules count what passed.
        elements = []
        with self.firewall.lock:
            rows = [(rid, row) for rid, row in self.firewall.rows]
        for n, (rid, row) in enumerate(rows):
            if row.get(K_DISABLED):
                continue
            share = fw_bytes // (3 + n * 4) if row.get(FW_ACTION) == ACTION_ACCEPT else 120 * (sec % 3)
            if not share:
                continue
            e = self._changed(self.firewall, rid, {
                FW_BYTES: row.get(FW_BYTES, 0) + share,
                FW_PACKETS: row.get(FW_PACKETS, 0) + share // 800 + 1})
            if e is not None:
                elements.append(e)
        if elements:
            self.firewall.notify(elements)

        # DHCP leases count down; a lease that runs out is renewed by its client.
        elements = []
        log = []
        with self.leases.lock:
            rows = [(rid, row) for rid, row in self.leases.rows]
        for rid, row in rows:
            if row.get(LEASE_STATUS) != LEASE_BOUND or row.get(K_DISABLED):
                continue
            left = row.get(LEASE_EXPIRES, 0)
            changes = {LEASE_LAST_SEEN: row.get(LEASE_LAST_SEEN, 0) + 1}
            if left <= 1:
                changes[LEASE_EXPIRES] = LEASE_TIME
                changes[LEASE_LAST_SEEN] = 0
                log.append(("dhcp,info", "%s renewed %s for %s" % (
                    row.get(LEASE_SERVER, b"").decode(errors="replace"),
                    ipaddress.IPv4Address(row.get(LEASE_ADDRESS, 0).to_bytes(4, "little")),
                    row.get(LEASE_MAC, b"").hex(":").upper())))
            else:
                changes[LEASE_EXPIRES] = left - 1
            e = self._changed(self.leases, rid, changes)
            if e is not None:
                elements.append(e)
        if elements:
            self.leases.notify(elements)

        # The log grows.
        if sec % 5 == 0:
            log.append(self._chatter(sec))
        elements = []
        for topics, text in log:
            elements += self._log_line(topics, text)
        if elements:
            self.log.notify(elements)

        # The system objects.
        # The clock goes on without notifications: clients tick it themselves and
        # hear only of a clock that was set.
        now = self.router_time()
        self.clock_item.update({CLOCK_TIME: now % 86400, CLOCK_DATE: now - now % 86400},
                               notify=False)
        load = int(4 + 30 * wave * wave + self.rand.randrange(6))
        free = 812 * 2**20 - int(60 * 2**20 * wave) - self.rand.randrange(2**20)
        self.resources.update({RES_UPTIME: sec, RES_CPU_LOAD: min(load, 100),
                               RES_FREE_MEMORY: free})

    def _chatter(self, sec):
        lines = [
            ("system,info", "ntp clock synchronized"),
            ("wireless,info", "A4:83:E7:11:22:33@wlan1: connected, signal strength -58"),
            ("firewall,info", "input: in:ether1 out:(unknown 0), proto TCP, 198.51.100.7:41234->203.0.113.45:23"),
            ("interface,info", "bridge: port ether2 learning"),
            ("system,info", "config changed by admin"),
        ]
        return lines[(sec // 5) % len(lines)]

    def state(self):
        return {"seconds": self.seconds, "clock": self.clock.now,
                "tables": {"%d,%d" % p: len(t.rows) for p, t in self.tables.items()}}


class DemoTicker:
    """Steps a demo router once a second of real time, in a thread."""

    def __init__(self, router, interval=1.0):
        self.router = router
        self.interval = interval
        self.stop_event = threading.Event()
        self.thread = threading.Thread(target=self._run, name="demo-ticker", daemon=True)

    def start(self):
        self.thread.start()
        return self

    def _run(self):
        last = time.monotonic()
        while not self.stop_event.wait(self.interval):
            now = time.monotonic()
            try:
                self.router.advance(now - last)
            except Exception as e:  # a tick that fails must not end the demo
                self.router.peer.events.add(None, "violation", text="demo tick failed: %s" % e)
            last = now

    def stop(self):
        self.stop_event.set()


def install(peer, clock=None, seed=7, generated=0):
    """Puts the demo router's tables and objects on the peer; -> the DemoRouter.
    generated: that many idle VLAN interfaces after the demo's own."""
    router = DemoRouter(peer, clock=clock, seed=seed, generated=generated)
    peer.demo = router
    return router


def control(peer, req):
    """Control commands: `demo` {seed} puts the demo router on the peer, driven
    only by `demo_advance` {seconds} (no ticker), so a test owns its clock;
    `demo_state` tells how far it ran."""
    cmd = req["cmd"]
    if cmd == "demo":
        return install(peer, seed=int(req.get("seed", 7))).state()
    router = getattr(peer, "demo", None)
    if router is None:
        raise KeyError("no demo router on this peer (send demo first)")
    if cmd == "demo_advance":
        ran = router.advance(float(req.get("seconds", 1)))
        out = router.state()
        out["ran"] = ran
        return out
    if cmd == "demo_state":
        return router.state()
    raise KeyError("unknown demo command %r" % cmd)
