"""What happened, in order: every message received, every login step, every
protocol violation. Tests read and wait on it through the control channel."""
import threading
import time


class EventLog:
    def __init__(self, echo=None):
        self.cond = threading.Condition()
        self.events = []
        self.seq = 0
        self.echo = echo
        # 0 keeps every event; a long-running demo router keeps only the newest
        # ones, or its log would grow by every notification it sends.
        self.keep = 0

    def add(self, _conn, _event, **data):
        with self.cond:
            self.seq += 1
            ev = {"seq": self.seq, "t": round(time.monotonic(), 3), "conn": _conn, "event": _event}
            ev.update(data)
            self.events.append(ev)
            if self.keep and len(self.events) > self.keep:
                del self.events[:len(self.events) - self.keep]
            self.cond.notify_all()
        if self.echo:
            self.echo(ev)
        return ev

    def list(self, kind=None, since=0):
        with self.cond:
            return [e for e in self.events if e["seq"] > since and (kind is None or e["event"] == kind)]

    def clear(self):
        with self.cond:
            self.events = []

    def wait(self, pred, since=0, timeout=5.0):
        """The first event after since for which pred holds, or None after timeout."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for e in self.events:
                    if e["seq"] > since and pred(e):
                        return e
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)
