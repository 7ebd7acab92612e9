"""Router-side handlers, found by the request's destination path and command.

A handler answers with canned replies (JSON message form), error replies, or
nothing; built-in ones compute their reply from the profile. Registrations made
later win over earlier ones and over the built-in ones, so a test can override
what login needs.
"""
import itertools
import threading

from . import ids, jsonform, m2
from .ids import K_TO, K_FROM, K_TYPE, K_REQID, K_CMD, K_STATUS, K_ERRNO, K_ERRSTR

CMD_SYSINFO = 7
CMD_CAPS = 5
PATH_SYSINFO = (13, 4)
PATH_CAPS = (120,)
PATH_KEEPALIVE = (1,)


def make_reply(request, fields=None):
    """A reply along the request's return path; fields are merged last, so a
    test may even override the routing fields."""
    r = m2.Message()
    r[K_TO] = request.frm
    r[K_FROM] = request.to
    r[K_TYPE] = ids.TYPE_REPLY
    if K_REQID in request:
        r[K_REQID] = request[K_REQID]
    if fields:
        r.update(jsonform.to_message(fields))
    return r


def make_error(request, errno, errstr=None, fields=None):
    r = make_reply(request)
    r[K_STATUS] = ids.STATUS_ERROR
    r[K_ERRNO] = ids.number(errno)
    if errstr:
        r[K_ERRSTR] = errstr.encode("utf-8")
    if fields:
        r.update(jsonform.to_message(fields))
    return r


class Handler:
    """path: tuple of ids the request's SYS_TO must equal (or start with, when
    prefix is set). cmd: the SYS_CMD value, or None for any.

    Answers, taken in turn for each request (the last one repeats), each one of
      {"fields": {...}}                  a reply with these fields
      {"error": code, "errstr": text}    an error reply
      {"none": true}                     no reply
    and, in any of them, "delay_ms" (answer later), "form": "legacy" (write the
    reply in the legacy form), "always": true (answer even when no reply was
    asked for), "claims": {field name: count} (the reply's M2 form states these
    array counts instead of the true ones: a router that lies about a length), "then": [...] (further messages pushed after the reply, in the
    JSON message form, SYS_TO defaulting to the request's return path).
    fn, for handlers made in Python: fn(request, peer_connection) -> list of
    (message, options) or None."""

    _ids = itertools.count(1)

    def __init__(self, path, cmd=None, answers=None, fn=None, prefix=False, builtin=False):
        self.id = next(self._ids)
        self.path = tuple(path)
        self.cmd = cmd
        self.answers = list(answers or [{"fields": {}}])
        self.fn = fn
        self.prefix = prefix
        self.builtin = builtin
        self.calls = 0

    def matches(self, to, cmd):
        if self.prefix:
            ok = tuple(to[:len(self.path)]) == self.path
        else:
            ok = tuple(to) == self.path
        return ok and (self.cmd is None or self.cmd == cmd)

    def answer(self, request, conn):
        """-> list of (message, options)."""
        self.calls += 1
        if self.fn is not None:
            return self.fn(request, conn) or []
        a = self.answers[min(self.calls - 1, len(self.answers) - 1)]
        opts = {k: a[k] for k in ("delay_ms", "form", "always", "claims") if k in a}
        out = []
        if a.get("none"):
            pass
        elif "error" in a:
            out.append((make_error(request, a["error"], a.get("errstr"), a.get("fields")), opts))
        else:
            out.append((make_reply(request, a.get("fields")), opts))
        for extra in a.get("then", []):
            msg = jsonform.to_message(extra)
            if K_TO not in msg:
                msg[K_TO] = request.frm
            out.append((msg, dict(opts, always=True)))
        return out

    def describe(self):
        return {"id": self.id, "path": list(self.path), "cmd": self.cmd, "prefix": self.prefix,
                "builtin": self.builtin, "calls": self.calls,
                "answers": None if self.fn else self.answers}


class Registry:
    def __init__(self, profile):
        self.lock = threading.RLock()
        self.profile = profile
        self.handlers = []
        self.install_builtins()

    def install_builtins(self):
        from . import console, files, legacy, relvo, safemode  # these services build on this module
        with self.lock:
            self.handlers = [h for h in self.handlers if not h.builtin]
            # The relay is the least specific: (2,) is a prefix of other services' paths.
            self.handlers[:0] = relvo.builtin_handlers() + [
                Handler(PATH_SYSINFO, CMD_SYSINFO, fn=self._sysinfo, builtin=True),
                Handler(PATH_CAPS, CMD_CAPS, fn=self._caps, builtin=True),
                Handler(PATH_KEEPALIVE, ids.COMMANDS["CMD_NOOP"], fn=self._noop, builtin=True),
            ] + files.builtin_handlers() + legacy.builtin_handlers() + safemode.builtin_handlers() \
                + console.builtin_handlers()

    def reset(self):
        with self.lock:
            self.handlers = []
            self.install_builtins()

    def add(self, handler):
        with self.lock:
            self.handlers.append(handler)
        return handler

    def remove(self, hid):
        with self.lock:
            before = len(self.handlers)
            self.handlers = [h for h in self.handlers if h.id != hid]
            return len(self.handlers) != before

    def find(self, to, cmd):
        with self.lock:
            for h in reversed(self.handlers):
                if h.matches(to, cmd):
                    return h
            return None

    def dispatch(self, request, conn):
        """-> list of (message, options) to send back."""
        to = request.to
        cmd = request.get(K_CMD)
        h = self.find(to, cmd)
        if h is not None:
            return h.answer(request, conn)
        if self.profile["unhandled"] == "ignore":
            return []
        with self.lock:
            known = any(tuple(to) == hh.path for hh in self.handlers)
        code = ids.ERRORS["ERROR_NOTIMP"] if known else ids.ERRORS["ERROR_BRKPATH"]
        return [(make_error(request, code), {})]

    # Built-in answers of what login needs.
    def _sysinfo(self, request, conn):
        p = self.profile
        f = {
            "u32:0x0b": p["policy"],
            "string:0x2": p["prefs"],
            "string:0x11": p["arch"],
            "string:0x12": p["board"],
            "string:0x14": p["daughter"],
            "string:0x15": p["board_name"],
            "string:0x17": p["family"],
            "bool:0x1c": bool(p["has_pwd"]),
            "bool:0x13": bool(p["default_config"]),
            "message:0x28": {"u32[]:0x6d": list(p["features"])},
        }
        f.update(p["sysinfo_extra"] or {})
        return [(make_reply(request, f), {})]

    def _caps(self, request, conn):
        return [(make_reply(request, {"u32:0x1": self.profile["qs_caps"]}), {})]

    def _noop(self, request, conn):
        return [(make_reply(request), {})]

    def describe(self):
        with self.lock:
            return [h.describe() for h in self.handlers]
