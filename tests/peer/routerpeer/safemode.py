"""The router's safe mode, undo and redo at the path (17,).

Command 0x80003 enters safe mode: the reply's STD_ID is the new safe-mode
session. 0x80005 with that STD_ID leaves it (no reply wanted). 0x80001 undoes
and 0x80002 redoes the last change (an empty reply), and a connection that
ends while it holds safe mode takes back every change made since it entered
(history.py). Each step is an event
"safe_mode" with "action" (enter, leave, undo, redo, unroll) and "session". A test that
wants a refusal registers an error for the path and command (registrations win
over these); another process taking safe mode over is a pushed message from
(17,) with command 0x80004.
"""
import itertools
import threading

from . import history, ids
from .handlers import Handler, make_reply

PATH = (17,)
CMD_UNDO, CMD_REDO, CMD_ENTER, CMD_TAKEN, CMD_LEAVE = 0x80001, 0x80002, 0x80003, 0x80004, 0x80005
K_ID = ids.make_key(ids.U32, 0xFE0001)

_lock = threading.Lock()
_sessions = itertools.count(0x51)
_held = {}  # peer -> (session id held, the holding connection's id, history mark)


def _enter(request, conn):
    with _lock:
        session = next(_sessions)
        _held[conn.peer] = (session, conn.id, history.of(conn.peer).mark())
    conn.peer.events.add(conn.id, "safe_mode", action="enter", session=session)
    r = make_reply(request)
    r[K_ID] = session
    return [(r, {})]


def _leave(request, conn):
    session = request.get(K_ID)
    with _lock:
        held = _held.get(conn.peer)
        known = held is not None and held[0] == session
        if known:
            del _held[conn.peer]
    conn.peer.events.add(conn.id, "safe_mode", action="leave", session=session, known=known)
    return [(make_reply(request), {})]


def _step(action):
    def answer(request, conn):
        conn.peer.events.add(conn.id, "safe_mode", action=action)
        steps = history.of(conn.peer)
        # After the reply has gone, as a request's own change is told; nothing to
        # take back or do again is not an error.
        run = steps.undo if action == "undo" else steps.redo
        return [(make_reply(request), {}), (None, {"after": run})]
    return answer


def connection_closed(conn):
    """A connection that ends holding safe mode takes back its changes: every
    change since safe mode was entered, by anyone, newest first (event
    "unroll" with the number of steps)."""
    with _lock:
        held = _held.get(conn.peer)
        if held is None or held[1] != conn.id:
            return
        del _held[conn.peer]
    n = history.of(conn.peer).roll_back(held[2])
    conn.peer.events.add(conn.id, "safe_mode", action="unroll", session=held[0], steps=n)


def reset(peer):
    with _lock:
        _held.pop(peer, None)
    history.forget(peer)


def builtin_handlers():
    return [Handler(PATH, CMD_ENTER, fn=_enter, builtin=True),
            Handler(PATH, CMD_LEAVE, fn=_leave, builtin=True),
            Handler(PATH, CMD_UNDO, fn=_step("undo"), builtin=True),
            Handler(PATH, CMD_REDO, fn=_step("redo"), builtin=True)]
