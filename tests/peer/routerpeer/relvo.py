"""The router as a ReLVO agent: it relays a client's session to a router it
reaches at the MAC layer through the overlay.

Command 2001 at (2,) asks for a relayed connection: raw 4 the target's six MAC
bytes, bool 6 "log the user in", string 7 login, string 8 password. The target
must be one of the profile's "relvo_targets" ({"mac": "02:..", "user", "password",
"board_name"}); an unknown MAC is refused with ERROR_FAILED, a wrong login with
ERROR_NOTALLOWED. The reply's STD_ID is the relay peer id and bool 6 says the
user is logged in. From then on a request whose SYS_TO begins [2, peer id] is
the target's: the two ids are taken off and the rest is answered as this
router answers it, except the system information, which names the target's
board. Each step is an event "relvo" with "action" (connect, refused, relayed).

Starting ReLVO itself (command 9 at (127, 2)) and the agent's neighbour list at
(127, 4) are left to the tests: they register what the router answers.
"""
import itertools
import threading

from . import ids
from .handlers import Handler, PATH_SYSINFO, CMD_SYSINFO, make_error, make_reply

PATH = (2,)
CMD_RELAY = 2001
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_MAC = ids.make_key(ids.RAW, 4)
K_LOGGED_IN = ids.make_key(ids.BOOL, 6)
K_LOGIN = ids.make_key(ids.STRING, 7)
K_PASSWORD = ids.make_key(ids.STRING, 8)
K_BOARD_NAME = ids.make_key(ids.STRING, 0x15)

_lock = threading.Lock()
_ids = itertools.count(7)
_relays = {}  # (peer, relay id) -> target


def _mac_bytes(text):
    return bytes(int(x, 16) for x in text.split(":"))


def _connect(request, conn):
    peer = conn.peer
    mac = request.get(K_MAC, b"")
    login = request.get(K_LOGIN, b"").decode("utf-8", "replace")
    password = request.get(K_PASSWORD, b"")
    target = None
    for t in peer.profile["relvo_targets"] or []:
        if _mac_bytes(t["mac"]) == bytes(mac):
            target = t
    if target is None:
        peer.events.add(conn.id, "relvo", action="refused", mac=bytes(mac).hex(), reason="unknown")
        return [(make_error(request, ids.ERRORS["ERROR_FAILED"], "no such router"), {})]
    if target.get("user", "admin") != login or target.get("password", "").encode("utf-8") != password:
        peer.events.add(conn.id, "relvo", action="refused", mac=bytes(mac).hex(), reason="login")
        return [(make_error(request, ids.ERRORS["ERROR_NOTALLOWED"], "bad login"), {})]
    with _lock:
        relay = next(_ids)
        _relays[(peer, relay)] = target
    peer.events.add(conn.id, "relvo", action="connect", mac=bytes(mac).hex(), login=login,
                    logged_in=bool(request.get(K_LOGGED_IN, False)), relay=relay)
    r = make_reply(request)
    r[K_ID] = relay
    r[K_LOGGED_IN] = True
    return [(r, {})]


def _route(request, conn):
    to = request.to
    if len(to) == 1:
        if request.get(ids.K_CMD) == CMD_RELAY:
            return _connect(request, conn)
        return [(make_error(request, ids.ERRORS["ERROR_NOTIMP"]), {})]
    peer = conn.peer
    with _lock:
        target = _relays.get((peer, to[1]))
    if target is None:
        return [(make_error(request, ids.ERRORS["ERROR_BRKPATH"]), {})]
    inner = request.copy()
    inner[ids.K_TO] = to[2:]
    peer.events.add(conn.id, "relvo", action="relayed", relay=to[1], path=to[2:],
                    cmd=request.get(ids.K_CMD))
    out = peer.registry.dispatch(inner, conn)
    if tuple(to[2:]) == PATH_SYSINFO and request.get(ids.K_CMD) == CMD_SYSINFO and target.get("board_name"):
        for m, _ in out:
            if m is not None and ids.K_STATUS not in m:
                m[K_BOARD_NAME] = target["board_name"].encode("utf-8")
    # The answers go back along the relayed path.
    for m, _ in out:
        if m is not None:
            m[ids.K_FROM] = [2, to[1]] + list(m.get(ids.K_FROM, []))
    return out


def builtin_handlers():
    return [Handler(PATH, None, fn=_route, prefix=True, builtin=True)]
