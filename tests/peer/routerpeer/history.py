"""What the router's undo, redo and safe mode work on: the changes clients made
to its tables and objects, newest last.

Each change a client's request makes (a table's add, set, remove or move, an
item's set) is recorded as a step that knows how to take itself back and do
itself again. Undo takes back the newest step and keeps it for redo; a new
change forgets what redo had. Safe mode marks where the history stands when it
is entered: when the connection that holds it ends without leaving it, every
step since the mark is taken back, newest first. Changes the router makes by
itself (counters, the log, leases) are never recorded, and a step touches only
the fields its request changed, so the counters a row gained since are kept.
"""
import threading


class History:
    def __init__(self):
        self.lock = threading.RLock()
        self.done = []
        self.undone = []

    def record(self, step):
        with self.lock:
            self.done.append(step)
            self.undone = []

    def mark(self):
        with self.lock:
            return len(self.done)

    def undo(self):
        """Takes back the newest step; False when there is none."""
        return self._shift(self.done, self.undone, lambda step: step.undo())

    def redo(self):
        """Does the step undo took back last again; False when there is none."""
        return self._shift(self.undone, self.done, lambda step: step.redo())

    def _shift(self, take, keep, run):
        with self.lock:
            if not take:
                return False
            step = take.pop()
            keep.append(step)
        run(step)
        return True

    def roll_back(self, mark):
        """Takes back every step after the mark, newest first; -> how many."""
        n = 0
        while True:
            with self.lock:
                if len(self.done) <= mark:
                    self.undone = []
                    return n
                step = self.done.pop()
            step.undo()
            n += 1


def of(peer):
    """The peer's history, made on first use (a peer reset starts a new one)."""
    h = getattr(peer, "history", None)
    if h is None:
        h = peer.history = History()
    return h


def forget(peer):
    peer.history = History()
