"""Faults a test can arm. Each is taken by the next place that can apply it,
count times (0 = until cleared).

  challenge_size    {"size": n}   challenge cut or padded to n bytes (32, 34, 48, 50 ...)
  challenge_delay   {"ms": n}     challenge sent n ms late
  challenge_hold    {}            challenge sent when the test says {"cmd": "release"}
  challenge_point   {"kind": k}   router point replaced: "zero" (u = 0), "nonsquare"
                                  (u not on the curve), "order2", "order4", "order8"
  no_challenge      {}            the first message is never answered
  bad_proof         {"kind": k}   "digit" (one digit changed), "lowercase",
                                  "short" / "long" (salted proof of 31 / 33 bytes),
                                  "garbage"
  no_proof          {}            the answer is never answered
  flip_mac          {"byte": i}   the next record's MAC has one bit flipped
  flip_body         {"byte": i}   one bit of the next record's encrypted body flipped
  padding           {"size": n}   the next record carries about n padding bytes (16-256;
                                  fewer by up to 15 so that the body ends on a block)
  split             {"at": [..], "continuation": bool}
                                  the next record is cut into chunks at these offsets
  chunk_size        {"size": n}   records are framed in chunks of at most n bytes
  garbage_record    {"size": n}   the next record is replaced by n random bytes
  drop_mid_record   {"at": n}     the first n bytes of the next record are sent, then
                                  the connection is closed
  legacy_form       {}            the next messages are written in the legacy form
  long_forms        {}            the next messages use only long M2 forms
  silence           {}            nothing more is sent (keep-alives go unanswered)
  drop_after_login  {}            the connection is closed right after the proof
  legacy_answer     {"kind": k}   the legacy session's answer is "short" (247 bytes), "long"
                                  (249), or the value "zero", "one", "minus_one", "modulus"
  file_...                        faults of the file service (files.py)
"""
import threading

from .files import FAULTS as FILE_FAULTS

KNOWN = {
    "challenge_size", "challenge_delay", "challenge_hold", "challenge_point", "no_challenge", "bad_proof",
    "no_proof", "flip_mac", "flip_body", "padding", "split", "chunk_size", "garbage_record",
    "drop_mid_record", "legacy_form", "long_forms", "silence", "drop_after_login", "legacy_answer",
} | FILE_FAULTS


class Faults:
    def __init__(self):
        self.lock = threading.Lock()
        self.armed = []

    def arm(self, name, count=1, **params):
        if name not in KNOWN:
            raise ValueError("unknown fault %r" % name)
        with self.lock:
            self.armed.append({"name": name, "count": int(count), "params": params})

    def clear(self, name=None):
        with self.lock:
            self.armed = [f for f in self.armed if name is not None and f["name"] != name]

    def take(self, name):
        """The parameters of an armed fault of that name (using one of its
        counts), or None."""
        with self.lock:
            for f in self.armed:
                if f["name"] == name:
                    if f["count"] > 0:
                        f["count"] -= 1
                        if f["count"] == 0:
                            self.armed.remove(f)
                    return dict(f["params"])
        return None

    def peek(self, name):
        with self.lock:
            for f in self.armed:
                if f["name"] == name:
                    return dict(f["params"])
        return None

    def describe(self):
        with self.lock:
            return [dict(f) for f in self.armed]
