"""The control channel: one JSON object per line each way.

Request:  {"cmd": NAME, ...arguments}      (an optional "tag" is echoed back)
Answer:   {"ok": true, ...results} or {"ok": false, "error": text}

Commands
  ping                                   -> {}
  profile     {values}                   change the router profile -> {"profile"}
  get_profile                            -> {"profile"}
  register    {path, cmd, answers | reply | error, errstr, none, delay_ms, claims,
               form, prefix}             -> {"id"}
  unregister  {id}
  handlers                               -> {"handlers"}
  push        {message, conn, form}      send a message to the client -> {"conn"}
  fault       {name, count, ...params}   arm a fault (see faults.py)
  clear_faults {name?}
  faults                                 -> {"faults"}
  inject      {hex, channel, conn, chunk_size, split_at, continuation}
                                         raw bytes as chunks (6 by default)
  write_raw   {hex, conn}                raw bytes on the socket, no framing
  drop        {conn}                     close the connection
  received    {since, clear}             -> {"messages": [...]} decoded messages
  events      {since, event}             -> {"events": [...]}
  wait        {event, since, timeout_ms, path, cmd_value, match, where, pick, absent}
                                         the first event of that kind after since (a
                                         message: with that SYS_TO path, SYS_CMD and
                                         fields) -> {"event", "value" of pick}; ok false
                                         on time-out. With absent: ok when none comes.
  connections                            -> {"connections"}
  reset                                  back to a fresh peer on the same port
  quit                                   stop the peer
  file        {name, hex | path | text, part}
                                         a file of the file service (files.py) -> {"size"}
  files                                  -> {"files"}
  packages    {dir}                      the descriptor package set as served (dir: load
                                         that folder) -> {"version", "index", "entries"}
  package_corrupt {name}                 that service file served with a spoiled gzip
  package_change  {name, text}           new content and crc, the index rebuilt
  package_add     {name, text, entry}    one more index entry and file (packages.py)
"""
import json
import socket
import sys
import threading

from . import files, ids, jobs, jsonform, objects, packages
from .handlers import Handler
from .framing import frame


class ControlError(Exception):
    pass


def _conn(peer, req):
    c = peer.connection(req.get("conn"))
    if c is None:
        raise ControlError("no such connection")
    return c


def _message_matches(ev, req):
    if "path" in req:
        to = ev["fields"].get("u32[]:SYS_TO")
        if to != list(req["path"]):
            return False
    if "cmd_value" in req:
        if ev["fields"].get("u32:SYS_CMD") != ids.number(req["cmd_value"]):
            return False
    # The expected fields go through the message form and back, so names of
    # commands and errors, hex texts and the like compare as the decoded values.
    want = jsonform.from_message(jsonform.to_message(req.get("match") or {}))
    if not all(ev["fields"].get(k) == v for k, v in want.items()):
        return False
    # "lacks": fields the message must not carry (a set of only the changed fields).
    lacks = [jsonform.field_name(jsonform.parse_field_name(n)) for n in req.get("lacks") or ()]
    return not any(n in ev["fields"] for n in lacks)


def _pick(ev, path):
    """A value inside an event by a dotted path, such as
    "fields.u32:SYS_REQID" or "fields.u32[]:SYS_FROM.1"; numbers index lists."""
    v = ev
    for part in path.split("."):
        if isinstance(v, list):
            v = v[int(part)]
        elif isinstance(v, dict) and part in v:
            v = v[part]
        elif isinstance(v, dict) and part.count(":") == 1:
            v = v[jsonform.field_name(jsonform.parse_field_name(part))]
        else:
            raise ControlError("nothing at %r in the event" % path)
    return v


def _answers(req):
    if "answers" in req:
        return req["answers"]
    a = {}
    if "error" in req:
        a["error"] = req["error"]
        if "errstr" in req:
            a["errstr"] = req["errstr"]
        if "reply" in req:
            a["fields"] = req["reply"]
    elif req.get("none"):
        a["none"] = True
    else:
        a["fields"] = req.get("reply", {})
    for k in ("delay_ms", "form", "always", "then", "claims"):
        if k in req:
            a[k] = req[k]
    return [a]


class Controller:
    def __init__(self, peer, on_quit=None):
        self.peer = peer
        self.on_quit = on_quit
        self.quitting = False

    def handle_line(self, line):
        req = None
        try:
            req = json.loads(line)
            if not isinstance(req, dict) or "cmd" not in req:
                raise ControlError("a request is an object with a cmd member")
            res = self.handle(req)
            out = {"ok": True}
            out.update(res or {})
        except (ControlError, ValueError, KeyError, TypeError) as e:
            out = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        if isinstance(req, dict) and "tag" in req:
            out["tag"] = req["tag"]
        return json.dumps(out)

    def handle(self, req):
        peer = self.peer
        cmd = req["cmd"]
        if cmd == "ping":
            return {"port": peer.port}
        if cmd == "profile":
            values = {k: v for k, v in req.items() if k not in ("cmd", "tag")}
            values.update(req.get("values", {}))
            values.pop("values", None)
            peer.profile.update(values)
            return {"profile": peer.profile.as_json()}
        if cmd == "get_profile":
            return {"profile": peer.profile.as_json()}
        if cmd == "register":
            cmd_value = req.get("cmd_value", req.get("command"))
            h = Handler([ids.number(x) for x in req["path"]],
                        None if cmd_value is None else ids.number(cmd_value),
                        answers=_answers(req), prefix=bool(req.get("prefix")))
            # Fail now, not when a request comes, on a malformed reply.
            for a in h.answers:
                if "fields" in a:
                    jsonform.to_message(a["fields"])
            peer.registry.add(h)
            return {"id": h.id}
        if cmd == "unregister":
            if not peer.registry.remove(int(req["id"])):
                raise ControlError("no handler %s" % req["id"])
            return {}
        if cmd == "handlers":
            return {"handlers": peer.registry.describe()}
        if cmd == "push":
            c = _conn(peer, req)
            msg = jsonform.to_message(req.get("message", {}))
            if not c.secure.send_message(msg, req.get("form")):
                raise ControlError("connection %d cannot send now (state %s)" % (c.id, c.secure.state))
            return {"conn": c.id}
        if cmd == "fault":
            params = {k: v for k, v in req.items() if k not in ("cmd", "tag", "name", "count")}
            peer.faults.arm(req["name"], req.get("count", 1), **params)
            return {"faults": peer.faults.describe()}
        if cmd == "release":
            return {"released": peer.release()}
        if cmd == "clear_faults":
            peer.faults.clear(req.get("name"))
            return {}
        if cmd == "faults":
            return {"faults": peer.faults.describe()}
        if cmd == "inject":
            c = _conn(peer, req)
            kw = {k: req[k] for k in ("chunk_size", "split_at", "continuation") if k in req}
            c.write(frame(int(req.get("channel", 6)), bytes.fromhex(req.get("hex", "")), **kw))
            return {"conn": c.id}
        if cmd == "write_raw":
            c = _conn(peer, req)
            c.write(bytes.fromhex(req["hex"]))
            return {"conn": c.id}
        if cmd == "drop":
            _conn(peer, req).close("dropped by the test")
            return {}
        if cmd == "received":
            evs = peer.events.list("message", int(req.get("since", 0)))
            if req.get("clear"):
                peer.events.clear()
            return {"messages": evs}
        if cmd == "events":
            return {"events": peer.events.list(req.get("event"), int(req.get("since", 0)))}
        if cmd == "wait":
            kind = req.get("event", "message")
            since = int(req.get("since", 0))
            want = {k: v for k, v in (req.get("where") or {}).items()}

            def pred(ev):
                if ev["event"] != kind:
                    return False
                if any(ev.get(k) != v for k, v in want.items()):
                    return False
                return kind != "message" or _message_matches(ev, req)

            ev = peer.events.wait(pred, since, float(req.get("timeout_ms", 5000)) / 1000.0)
            if req.get("absent"):
                if ev is not None:
                    raise ControlError("unexpected %s (seq %d)" % (kind, ev["seq"]))
                return {}
            if ev is None:
                raise ControlError("timed out waiting for %s" % kind)
            out = {"event": ev}
            if "pick" in req:
                out["value"] = _pick(ev, req["pick"])
            return out
        if cmd.startswith("table"):
            return objects.control(peer, req)
        if cmd.startswith("job"):
            return jobs.control(peer, req)
        if cmd.startswith("demo"):
            from . import demo_tables
            return demo_tables.control(peer, req)
        if cmd == "connections":
            with peer.lock:
                return {"connections": [c.describe() for c in peer.conns.values()]}
        if cmd == "reset":
            peer.reset()
            return {}
        if cmd == "quit":
            self.quitting = True
            if self.on_quit:
                self.on_quit()
            return {}
        res = files.control(peer, cmd, req)
        if res is not None:
            return res
        res = packages.control(peer, cmd, req)
        if res is not None:
            return res
        raise ControlError("unknown command %r" % cmd)


def serve_stdio(controller, stdin=None, stdout=None):
    stdin = stdin or sys.stdin
    stdout = stdout or sys.stdout
    for line in stdin:
        line = line.strip()
        if not line:
            continue
        stdout.write(controller.handle_line(line) + "\n")
        stdout.flush()
        if controller.quitting:
            break


class ControlServer:
    """JSON lines over TCP on loopback: for tests that cannot own the peer's
    standard input, such as a Windows program under Wine."""

    def __init__(self, controller, host="127.0.0.1", port=0):
        self.controller = controller
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, port))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._accept, name="peer-control", daemon=True).start()

    def _accept(self):
        while True:
            try:
                s, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._client, args=(s,), daemon=True).start()

    def _client(self, s):
        f = s.makefile("rwb")
        try:
            for raw in f:
                line = raw.decode("utf-8", "replace").strip()
                if not line:
                    continue
                f.write((self.controller.handle_line(line) + "\n").encode("utf-8"))
                f.flush()
        except OSError:
            pass
        finally:
            try:
                s.close()
            except OSError:
                pass

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
