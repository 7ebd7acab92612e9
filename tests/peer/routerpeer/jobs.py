"""Single objects, actions, queries, setup wizards and commands: the router side
of the object protocol beyond tables. Each lives at a router path and answers
requests whose SYS_TO starts with it; what it was asked is in the peer's record.

  single object  CMD_GET -> its fields; CMD_SET merges the request's fields and
                 notifies subscribers (one STD_OBJS element without STD_ID);
                 CMD_SUBSCRIBE/CMD_UNSUBSCRIBE; CMD_GETPOLICIES (empty)
  action         CMD_START -> STD_ID run id; each CMD_POLL -> progress fields
                 {u32 0x10002: 10 x poll number} and STD_FINISHED on the last
                 of `steps` polls (never with steps 0); CMD_CANCEL ends the run
  query          CMD_START -> STD_ID run id; CMD_GETALL -> `results` rows (ids
                 from 1; `rows` [{message}] gives their fields) in one page, STD_FINISHED when `finished`; with
                 `per_poll` the n-th listing holds only the first n x per_poll
                 of them (results that grow while the query runs)
  setup          CMD_SETFORM -> the next page of `pages` ({pageno, title,
                 fields}: STD_PAGENO, STD_DESCR, STD_PAGE), then STD_FINISHED
                 with STD_DESCR "done"
  command        any other command: the reply waits until job_release, which
                 answers the held requests in the order given
Every kind takes scripted errors with job_fail.

Control commands (control.py hands every command beginning "job" here):
  job          {path, kind, fields, steps, run_id, results, rows, per_poll, finished,
                pages}
  job_notify   {path, fields}       -> {"sent": subscribers told}
               (the object's own change: its fields take these too)
  job_fail     {path, cmd_value, error, errstr, count}
  job_release  {path, order: [held index], errors: {index: errno}}
                                    -> {"released": n}
  job_state    {path}               -> {"held": n, "polls": n, "runs": n,
                                        "cancelled": [run ids], "setforms": n}
               (setforms counts the pages answered, not scripted errors)
"""
import threading

from . import ids, jsonform, m2
from .handlers import Handler, make_reply, make_error
from .ids import K_TO, K_FROM, K_CMD, U32, BOOL, MESSAGE, STRING, ARRAY

CMD = ids.COMMANDS
ERR = ids.ERRORS

K_ID = ids.make_key(U32, 0xFE0001)
K_OBJS = ids.make_key(MESSAGE | ARRAY, 0xFE0002)
K_FINISHED = ids.make_key(BOOL, 0xFE000B)
K_FILTER = ids.make_key(U32, 0xFE000C)
K_PAGENO = ids.make_key(U32, 0xFE000E)
K_PAGE = ids.make_key(MESSAGE, 0xFE000F)
K_DESCR = ids.make_key(STRING, 0xFE0009)
K_NUMBER = ids.make_key(U32, 0x10002)


def _fields_of(request):
    out = m2.Message()
    for k, v in request.items():
        if ((k & ids.ID_MASK) >> 16) == 0xFF or k in (K_ID, K_FILTER):
            continue
        out[k] = v
    return out


class Job:
    def __init__(self, peer, path, kind, req):
        self.peer = peer
        self.path = tuple(path)
        self.kind = kind
        self.lock = threading.RLock()
        self.fields = jsonform.to_message(req.get("fields", {}))
        self.steps = int(req.get("steps", 0))
        self.run_id = ids.number(req.get("run_id", 1))
        self.rows = [jsonform.to_message(r) for r in req.get("rows", [])]
        self.results = len(self.rows) if self.rows else int(req.get("results", 0))
        self.per_poll = int(req.get("per_poll", 0))
        self.finished = bool(req.get("finished", True))
        self.pages = list(req.get("pages", []))
        self.failures = {}
        self.subscribers = {}
        self.held = []  # [(request, conn)]
        self.polls = 0
        self.runs = 0
        self.cancelled = []
        self.setforms = 0
        self.page_at = 0
        self.after = None  # what the request's answer is followed by

    def handle(self, request, conn):
        cmd = request.get(K_CMD)
        with self.lock:
            queued = self.failures.get(cmd)
            if queued:
                code, text = queued.pop(0)
                return [(make_error(request, code, text), {})]
            self.after = None
            reply = self._answer(request, conn, cmd)
            after = self.after
        out = [] if reply is None else [(reply, {})]
        if after is not None:
            # Sent after the reply, on the same connection: nothing the test asks
            # for later can overtake it.
            out.append((None, {"after": after}))
        return out

    def _answer(self, request, conn, cmd):
        if cmd == CMD["CMD_GETPOLICIES"]:
            r = make_reply(request)
            r[K_OBJS] = []
            return r
        if cmd == CMD["CMD_SUBSCRIBE"]:
            self.subscribers[conn.id] = {"to": request.frm, "conn": conn}
            return make_reply(request)
        if cmd == CMD["CMD_UNSUBSCRIBE"]:
            self.subscribers.pop(conn.id, None)
            return make_reply(request)
        if self.kind == "object":
            if cmd == CMD["CMD_GET"]:
                r = make_reply(request)
                r.update(self.fields)
                return r
            if cmd == CMD["CMD_SET"]:
                self.fields.update(_fields_of(request))
                later = self.fields.copy()
                self.after = lambda: self.notify(later)
                return make_reply(request)
        if self.kind in ("action", "query") and cmd == CMD["CMD_START"]:
            self.runs += 1
            self.polls = 0
            r = make_reply(request)
            r[K_ID] = self.run_id
            return r
        if self.kind in ("action", "query") and cmd == CMD["CMD_CANCEL"]:
            self.cancelled.append(request.get(K_ID, 0xFFFFFFFF))
            return make_reply(request)
        if self.kind == "action" and cmd == CMD["CMD_POLL"]:
            self.polls += 1
            r = make_reply(request)
            r[K_NUMBER] = 10 * self.polls
            if self.steps and self.polls >= self.steps:
                r[K_FINISHED] = True
            return r
        if self.kind == "query" and cmd == CMD["CMD_GETALL"]:
            self.polls += 1
            r = make_reply(request)
            objs = []
            shown = self.results
            if self.per_poll:
                shown = min(shown, self.polls * self.per_poll)
            for i in range(1, shown + 1):
                e = self.rows[i - 1].copy() if self.rows else m2.Message()
                e[K_ID] = i
                if not self.rows:
                    e[K_NUMBER] = i
                objs.append(m2.flatten(e))
            r[K_OBJS] = objs
            if self.finished:
                r[K_FINISHED] = True
            return r
        if self.kind == "setup" and cmd == CMD["CMD_SETFORM"]:
            self.setforms += 1
            r = make_reply(request)
            if self.page_at >= len(self.pages):
                r[K_FINISHED] = True
                r[K_DESCR] = b"done"
                self.page_at = 0
                return r
            p = self.pages[self.page_at]
            self.page_at += 1
            r[K_PAGENO] = int(p.get("pageno", 0))
            r[K_DESCR] = str(p.get("title", "")).encode("utf-8")
            r[K_PAGE] = m2.flatten(jsonform.to_message(p.get("fields", {})))
            return r
        if self.kind == "command":
            self.held.append((request, conn))
            return None
        return make_error(request, ERR["ERROR_NOTIMP"])

    def notify(self, fields):
        told = 0
        with self.lock:
            subs = list(self.subscribers.values())
        for s in subs:
            msg = m2.Message()
            msg[K_TO] = list(s["to"])
            msg[K_FROM] = list(self.path)
            msg[K_CMD] = CMD["CMD_NOTIFY"]
            msg[K_OBJS] = [m2.flatten(fields)]
            if s["conn"].secure.send_message(msg):
                told += 1
        return told

    def release(self, order, errors):
        with self.lock:
            held = list(self.held)
            done = set()
            for i in order:
                request, conn = held[i]
                code = errors.get(str(i))
                if code is not None:
                    reply = make_error(request, ids.number(code), "scripted")
                else:
                    reply = make_reply(request)
                conn.secure.send_message(reply)
                done.add(i)
            self.held = [h for i, h in enumerate(held) if i not in done]
            return len(done)

    def state(self):
        with self.lock:
            return {"held": len(self.held), "polls": self.polls, "runs": self.runs,
                    "cancelled": list(self.cancelled), "setforms": self.setforms,
                    "fields": jsonform.from_message(self.fields)}


def jobs(peer):
    j = getattr(peer, "jobs", None)
    if j is None:
        j = peer.jobs = {}
    return j


def control(peer, req):
    cmd = req["cmd"]
    path = tuple(ids.number(x) for x in req["path"])
    if cmd == "job":
        job = Job(peer, path, req.get("kind", "object"), req)
        jobs(peer)[path] = job
        peer.registry.add(Handler(path, None, fn=job.handle, prefix=True))
        return {"path": list(path)}
    job = jobs(peer).get(path)
    if job is None:
        raise KeyError("no job at %s" % list(path))
    if cmd == "job_notify":
        fields = jsonform.to_message(req.get("fields", {}))
        with job.lock:
            job.fields.update(fields)  # the router changed its object by itself
        return {"sent": job.notify(fields)}
    if cmd == "job_fail":
        c = ids.number(req["cmd_value"])
        with job.lock:
            for _ in range(int(req.get("count", 1))):
                job.failures.setdefault(c, []).append((ids.number(req["error"]), req.get("errstr")))
        return {}
    if cmd == "job_release":
        return {"released": job.release(req.get("order", []), req.get("errors", {}))}
    if cmd == "job_state":
        return job.state()
    raise KeyError("unknown job command %r" % cmd)
