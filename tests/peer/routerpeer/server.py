"""The peer: a TCP listener on loopback, its connections, and the state the
control channel changes (profile, handlers, faults, event log)."""
import itertools
import socket
import threading

from . import console, files, packages, safemode
from .events import EventLog
from .faults import Faults
from .handlers import Registry
from .profile import Profile
from .session import PeerConnection


class Peer:
    def __init__(self, host="127.0.0.1", port=0, profile=None, echo=None):
        self.profile = Profile(**(profile or {}))
        self.registry = Registry(self.profile)
        self.faults = Faults()
        self.events = EventLog(echo)
        self.conns = {}
        self.lock = threading.Lock()
        self._ids = itertools.count(1)
        self.timers = []
        self.held = []
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, port))
        self.sock.listen(8)
        self.host, self.port = self.sock.getsockname()[:2]
        self.running = True
        self.thread = threading.Thread(target=self._accept, name="peer-accept", daemon=True)
        self.thread.start()

    def _accept(self):
        while self.running:
            try:
                s, _ = self.sock.accept()
            except OSError:
                break
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = PeerConnection(self, s, next(self._ids))
            with self.lock:
                self.conns[conn.id] = conn
            conn.start()

    def later(self, seconds, fn):
        t = threading.Timer(seconds, fn)
        t.daemon = True
        with self.lock:
            self.timers = [x for x in self.timers if x.is_alive()] + [t]
        t.start()

    def hold(self, fn):
        """Keeps fn until the test releases it: for "late" that does not depend on
        how fast either side runs."""
        with self.lock:
            self.held.append(fn)

    def release(self):
        with self.lock:
            held, self.held = self.held, []
        for fn in held:
            fn()
        return len(held)

    def connection(self, cid=None):
        """The connection with that id; without an id the newest open one."""
        with self.lock:
            if cid is not None:
                return self.conns.get(int(cid))
            open_ = [c for c in self.conns.values() if c.open]
            return open_[-1] if open_ else None

    def drop_all(self, reason="dropped by the test"):
        with self.lock:
            conns = list(self.conns.values())
        for c in conns:
            c.close(reason)

    def reset(self):
        """Back to a fresh peer on the same port: default profile, built-in
        handlers only, no fault, empty log, no connection."""
        with self.lock:
            for t in self.timers:
                t.cancel()
            self.timers = []
            self.held = []
        self.drop_all("peer reset")
        self.profile.data.clear()
        fresh = Profile()
        self.profile.data.update(fresh.data)
        self.profile._salt = fresh._salt
        self.registry.reset()
        self.tables = {}
        self.jobs = {}
        self.demo = None
        self.faults.clear()
        self.events.clear()
        files.reset(self)
        console.reset(self)
        packages.reset(self)
        safemode.reset(self)

    def close(self):
        self.running = False
        try:
            # shutdown wakes the accepting thread; close alone may not.
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass
        self.drop_all("peer stopped")
