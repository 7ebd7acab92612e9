"""The router's console handler at the path (76,), backed by real pseudo-terminals.

0xa0065 logs a console in (string 1 password, string 7 terminal type, u32 5
columns, u32 6 rows, u32 8 kind, string 9 address, string 10 user, message 11
the open message): a small line-based shell (console_shell.py) starts on the
slave side of a new pseudo-terminal of that size and the reply's STD_ID is the
console's id. What the shell writes goes to the client as 0xa0067 (STD_ID, raw 2)
along the login's return path, one message per read; when the shell ends the
client gets 0xa0066 (STD_ID). From the client, 0xa0067 writes raw 2 (when
present) to the terminal and u32 3 is the client's count of bytes received;
0xa0068 sets the terminal's size (u32 5 columns, u32 6 rows); 0xa0066 ends the
console.

Events: console_login (id, kind, columns, rows, address, user, term),
console_output (id, length), console_input (id, length, received, ack: true for
a message without raw 2), console_size (id, columns, rows), console_close (id),
console_ended (id). A test that wants a refusal registers an error for the path
and command (registrations win).
"""
import fcntl
import itertools
import os
import struct
import subprocess
import sys
import termios
import threading

from . import ids
from .handlers import Handler, make_reply
from . import m2

PATH = (76,)
CMD_LOGIN, CMD_CLOSE, CMD_DATA, CMD_SIZE = 0xa0065, 0xa0066, 0xa0067, 0xa0068
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_PASSWORD = ids.make_key(ids.STRING, 1)
K_DATA = ids.make_key(ids.RAW, 2)
K_RECEIVED = ids.make_key(ids.U32, 3)
K_COLUMNS = ids.make_key(ids.U32, 5)
K_ROWS = ids.make_key(ids.U32, 6)
K_TERM = ids.make_key(ids.STRING, 7)
K_KIND = ids.make_key(ids.U32, 8)
K_ADDRESS = ids.make_key(ids.STRING, 9)
K_USER = ids.make_key(ids.STRING, 10)
SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "console_shell.py")

_lock = threading.Lock()
_ids = itertools.count(0x21)
_consoles = {}  # (peer, id) -> Console


def _text(v):
    return v.decode("utf-8", "replace") if isinstance(v, (bytes, bytearray)) else (v or "")


def _set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", max(0, rows), max(0, columns), 0, 0))


class Console:
    def __init__(self, conn, cid, to, columns, rows, prompt):
        self.conn = conn
        self.id = cid
        self.to = to
        self.master, slave = os.openpty()
        _set_size(self.master, columns, rows)
        # The client's Backspace key sends BS (8), as a router console expects; a
        # pseudo-terminal erases with DEL by default and would echo BS as "^H".
        attrs = termios.tcgetattr(slave)
        attrs[6][termios.VERASE] = b"\x08"
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.proc = subprocess.Popen([sys.executable, "-u", SHELL, prompt], stdin=slave, stdout=slave,
                                     stderr=slave, close_fds=True, start_new_session=True)
        os.close(slave)
        self.closed = False

    def start(self):
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        peer = self.conn.peer
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                data = b""
            if not data:
                break
            msg = m2.Message()
            msg[ids.K_TO] = self.to
            msg[ids.K_FROM] = list(PATH)
            msg[ids.K_CMD] = CMD_DATA
            msg[K_ID] = self.id
            msg[K_DATA] = data
            peer.events.add(self.conn.id, "console_output", id=self.id, length=len(data))
            self.conn.secure.send_message(msg)
        self.proc.wait()
        with _lock:
            told = not self.closed
            self.closed = True
            _consoles.pop((peer, self.id), None)
        try:
            os.close(self.master)
        except OSError:
            pass
        peer.events.add(self.conn.id, "console_ended", id=self.id)
        if told:
            msg = m2.Message()
            msg[ids.K_TO] = self.to
            msg[ids.K_FROM] = list(PATH)
            msg[ids.K_CMD] = CMD_CLOSE
            msg[K_ID] = self.id
            self.conn.secure.send_message(msg)

    def write(self, data):
        try:
            os.write(self.master, data)
        except OSError:
            pass

    def end(self):
        with _lock:
            self.closed = True
        try:
            self.proc.kill()
        except OSError:
            pass


def _find(request, conn):
    with _lock:
        return _consoles.get((conn.peer, request.get(K_ID)))


def _login(request, conn):
    peer = conn.peer
    cid = next(_ids)
    columns, rows = request.get(K_COLUMNS, 80), request.get(K_ROWS, 24)
    user = peer.profile.data.get("user", "admin")
    board = peer.profile.data.get("board_name", "router")
    peer.events.add(conn.id, "console_login", id=cid, kind=request.get(K_KIND, 0), columns=columns,
                    rows=rows, address=_text(request.get(K_ADDRESS)), user=_text(request.get(K_USER)),
                    term=_text(request.get(K_TERM)))
    c = Console(conn, cid, request.frm, columns, rows, "%s@%s" % (user, board))
    with _lock:
        _consoles[(peer, cid)] = c
    r = make_reply(request)
    r[K_ID] = cid
    # The shell's output only after the reply: the client learns its console id first.
    return [(r, {}), (None, {"after": c.start})]


def _data(request, conn):
    c = _find(request, conn)
    data = request.get(K_DATA)
    conn.peer.events.add(conn.id, "console_input", id=request.get(K_ID),
                         length=len(data) if data is not None else 0,
                         received=request.get(K_RECEIVED), ack=data is None, known=c is not None)
    if c is not None and data:
        c.write(bytes(data))
    return []


def _size(request, conn):
    c = _find(request, conn)
    columns, rows = request.get(K_COLUMNS, 0), request.get(K_ROWS, 0)
    conn.peer.events.add(conn.id, "console_size", id=request.get(K_ID), columns=columns, rows=rows)
    if c is not None:
        _set_size(c.master, columns, rows)
    return []


def _close(request, conn):
    c = _find(request, conn)
    conn.peer.events.add(conn.id, "console_close", id=request.get(K_ID), known=c is not None)
    if c is not None:
        c.end()
    return []


def builtin_handlers():
    return [Handler(PATH, CMD_LOGIN, fn=_login, builtin=True),
            Handler(PATH, CMD_DATA, fn=_data, builtin=True),
            Handler(PATH, CMD_SIZE, fn=_size, builtin=True),
            Handler(PATH, CMD_CLOSE, fn=_close, builtin=True)]


def reset(peer):
    with _lock:
        mine = [c for (p, _), c in _consoles.items() if p is peer]
    for c in mine:
        c.end()
