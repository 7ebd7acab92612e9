"""Object tables: the router side of the object protocol.

A table lives at a router path and answers, for requests whose SYS_TO starts
with that path:
  CMD_GETALL      its rows in pages of `page` objects (only those matching the
                  request's STD_QUERY messages, see query.py); a continuation in
                  STD_GETALLID (or, with getall_form "cookie", in the nested
                  STD_GETALL_COOKIE); STD_OBJ_COUNT; STD_FILTER 0x20000000
                  asks for the defaults of new objects (STD_DEFAULTS)
  CMD_GETOBJ      one row by STD_ID
  CMD_SETOBJ      merges the request's object fields into the row and drops the
                  fields whose full keys the request lists in SYS_UNSET
  CMD_ADDOBJ      a new row with the next id, answered with STD_ID
  CMD_REMOVEOBJ   drops the row
  CMD_MOVEOBJ     places the row before STD_NEXTID (at the end without it)
  CMD_SUBSCRIBE   notifications of every later change go to the sender's
                  SYS_FROM; SYS_ORIGINATOR is the credit it grants; with
                  STD_QUERY only removals and changes of matching rows
  CMD_UNSUBSCRIBE ends that
  CMD_CREDIT      adds SYS_ORIGINATOR to the subscriber's credit
  CMD_GETPOLICIES {STD_ID: command, bool 2: granted} per policy entry
A command whose policy is false is refused with ERROR_NOTALLOWED; ids the table
does not hold get ERROR_UNKNOWNID; `fail` queues error answers per command.
Every change made by a request is notified to the subscribers, after the reply
or, with notify_first, before it. Notifications spend credit; one sent without
enough credit is a violation.

Control commands (control.py hands every command beginning "table" here):
  table        {path, rows: [{fields}], start_id, page, policies: {CMD_: bool},
                defaults: {fields}, getall_form, notify_first,
                aliases: {command: "CMD_GETOBJ" | "CMD_GETALL" | ...}}  -> {"path"}
               (aliases: commands of the descriptors' own choosing answered as the
               standard one, as a status list's get-all or a poll command are)
  table_rows   {path}                         -> {"rows": [{fields}]}
  table_notify {path, objs: [{fields}], dead: [ids], raw: true}
                                              -> {"sent": subscribers told}
               (raw: a notification without STD_OBJS)
  table_fail   {path, cmd_value, error, errstr, count}
  table_state  {path}                         -> {"subscribers": [{credit, ...}],
                                                  "credit_returned": total}
  table_sample {path, id, add: {fields}, append: {list fields}, keep}
                                              -> {"sent": subscribers told}
               (a router sampling a row: numbers in `add` are added to the
               row's fields, the lists in `append` go on the end of the row's
               lists, which keep their newest `keep` elements; the whole row
               is notified)
  table_move   {path, id, before}             -> {"sent": subscribers told}
               (the router reorders by itself: the row goes before `before`,
               at the end without it, and its notification says where)
With "ordered": true in `table`, every notified row carries STD_NEXTID, the id
of the row after it (none for the last), as ordered router lists do.
"""
import threading

from . import history, ids, jsonform, m2, query
from .handlers import Handler, make_reply, make_error
from .ids import K_TO, K_FROM, K_CMD, U32, BOOL, MESSAGE, STRING, ARRAY

CMD = ids.COMMANDS
ERR = ids.ERRORS
CMD_CREDIT = 0xFE0017

K_ID = ids.make_key(U32, 0xFE0001)
K_OBJS = ids.make_key(MESSAGE | ARRAY, 0xFE0002)
K_GETALLID = ids.make_key(U32, 0xFE0003)
K_NEXTID = ids.make_key(U32, 0xFE0005)
K_FILTER = ids.make_key(U32, 0xFE000C)
K_DEAD = ids.make_key(U32, 0xFE0013)
K_COOKIE = ids.make_key(MESSAGE, 0xFE0015)
K_MAXOBJS = ids.make_key(U32, 0xFE0018)
K_OBJ_COUNT = ids.make_key(U32, 0xFE0019)
K_DEFAULTS = ids.make_key(MESSAGE, 0xFE001D)
K_ORIGINATOR = ids.make_key(U32, 0xFF0012)
K_GRANTED = ids.make_key(BOOL, 2)
K_UNSET = ids.make_key(U32 | ARRAY, 0xFF0014)
FILTER_DEFAULTS = 0x20000000


def _object_fields(request):
    """The object's own fields of a request: all but the system namespace,
    STD_ID and STD_FILTER."""
    out = m2.Message()
    for k, v in request.items():
        ident = k & ids.ID_MASK
        if (ident >> 16) == 0xFF or k in (K_ID, K_FILTER):
            continue
        out[k] = v
    return out


class Table:
    def __init__(self, peer, path, rows=(), start_id=1, page=100, policies=None, defaults=None,
                 getall_form="id", notify_first=False, ordered=False, aliases=None, derive=None):
        self.peer = peer
        # derive(row): fills the fields a router works out itself after an add or a set.
        self.derive = derive
        self.aliases = {ids.number(k): ids.number(v)
                        for k, v in (aliases or {}).items()}
        self.path = tuple(path)
        self.lock = threading.RLock()
        self.rows = []  # [id, Message] in router order
        self.next_id = int(start_id)
        for r in rows:
            msg = jsonform.to_message(r)
            if K_ID not in msg:
                msg[K_ID] = self.next_id
            self.next_id = max(self.next_id, msg[K_ID] + 1)
            self.rows.append([msg[K_ID], msg])
        self.page = max(1, int(page))
        self.policies = {ids.number(k): bool(v) for k, v in (policies or {}).items()}
        self.defaults = jsonform.to_message(defaults) if defaults is not None else None
        self.getall_form = getall_form
        self.notify_first = bool(notify_first)
        self.ordered = bool(ordered)
        self.subscribers = {}  # conn id -> {"to": [...], "credit": n, "conn": conn}
        self.credit_returned = 0
        self.failures = {}  # command -> [(errno, errstr)]

    # Rows.
    def _index(self, oid):
        for i, (rid, _) in enumerate(self.rows):
            if rid == oid:
                return i
        return -1

    def describe_rows(self):
        with self.lock:
            return [jsonform.from_message(m) for _, m in self.rows]

    # Notifications.
    def _element(self, oid, dead=False):
        i = self._index(oid)
        if dead or i < 0:
            e = m2.Message()
            e[K_ID] = oid
            e[K_DEAD] = 1
            return e
        e = self.rows[i][1].copy()
        if self.ordered:
            e.pop(K_NEXTID, None)
            if i + 1 < len(self.rows):
                e[K_NEXTID] = self.rows[i + 1][0]
        return e

    def notify(self, elements, raw=False):
        """Sends one notification with these elements to every subscriber;
        -> the number of subscribers told."""
        told = 0
        with self.lock:
            subs = list(self.subscribers.values())
        for s in subs:
            msg = m2.Message()
            msg[K_TO] = list(s["to"])
            msg[K_FROM] = list(self.path)
            msg[K_CMD] = CMD["CMD_NOTIFY"]
            if not raw:
                mine = self._wanted(elements, s.get("queries"))
                if not mine:
                    continue
                msg[K_OBJS] = [m2.flatten(e) for e in mine]
                msg[K_OBJ_COUNT] = len(self._visible(s.get("queries")))
                s["credit"] -= len(mine)
                if s["credit"] < 0:
                    self.peer.events.add(s["conn"].id, "violation",
                                         text="notification beyond the client's credit",
                                         path=list(self.path), credit=s["credit"])
            if s["conn"].secure.send_message(msg):
                told += 1
        return told

    # Filter queries.
    def _visible(self, queries):
        """The rows a subscriber or a get-all with these queries sees."""
        if not queries:
            return self.rows
        return [r for r in self.rows if query.matches_all(r[1], queries)]

    def _wanted(self, elements, queries):
        """The elements of a notification a subscriber with these queries gets:
        every removal, and changes of rows that match."""
        if not queries:
            return elements
        out = []
        for e in elements:
            i = self._index(e.get(K_ID))
            row = self.rows[i][1] if i >= 0 else e
            if e.get(K_DEAD) or query.matches_all(row, queries):
                out.append(e)
        return out

    # Requests.
    def handle(self, request, conn):
        cmd = request.get(K_CMD)
        cmd = self.aliases.get(cmd, cmd)
        out = []
        changed = []
        with self.lock:
            queued = self.failures.get(cmd)
            if queued:
                code, text = queued.pop(0)
                return [(make_error(request, code, text), {})]
            if self.policies.get(cmd) is False:
                return [(make_error(request, ERR["ERROR_NOTALLOWED"], "not allowed by policy"), {})]
            reply = self._answer(request, conn, cmd, changed)
        if reply is not None:
            out.append((reply, {}))
        if changed:
            elements = [self._element(oid, dead) for oid, dead in changed]
            if self.notify_first:
                self.notify(elements)
            else:
                # After the reply has gone: the session sends in order.
                def later(elements=elements):
                    self.notify(elements)
                out.append((None, {"after": later}))
        return out

    def _answer(self, request, conn, cmd, changed):
        if cmd == CMD["CMD_GETALL"]:
            return self._getall(request)
        if cmd == CMD["CMD_GETPOLICIES"]:
            objs = []
            for c, granted in self.policies.items():
                e = m2.Message()
                e[K_ID] = c
                e[K_GRANTED] = granted
                objs.append(m2.flatten(e))
            r = make_reply(request)
            r[K_OBJS] = objs
            return r
        if cmd == CMD["CMD_SUBSCRIBE"]:
            self.subscribers[conn.id] = {"to": request.frm, "credit": request.get(K_ORIGINATOR, 0),
                                         "conn": conn, "queries": query.queries_of(request)}
            return make_reply(request)
        if cmd == CMD["CMD_UNSUBSCRIBE"]:
            self.subscribers.pop(conn.id, None)
            return make_reply(request)
        if cmd == CMD_CREDIT:
            n = request.get(K_ORIGINATOR, 0)
            self.credit_returned += n
            s = self.subscribers.get(conn.id)
            if s is not None:
                s["credit"] += n
            return None
        if cmd == CMD["CMD_ADDOBJ"]:
            oid = self.next_id
            self.next_id += 1
            row = _object_fields(request)
            row[K_ID] = oid
            if self.derive:
                self.derive(row)
            self.rows.append([oid, row])
            changed.append((oid, False))
            kept = row.copy()
            self._record(_Step(self, lambda: self.drop(oid), lambda: self.place(oid, kept.copy(), None)))
            r = make_reply(request)
            r[K_ID] = oid
            return r
        oid = request.get(K_ID)
        i = self._index(oid) if oid is not None else -1
        if cmd in (CMD["CMD_GETOBJ"], CMD["CMD_SETOBJ"], CMD["CMD_REMOVEOBJ"], CMD["CMD_MOVEOBJ"]) and i < 0:
            return make_error(request, ERR["ERROR_UNKNOWNID"])
        if cmd == CMD["CMD_GETOBJ"]:
            r = make_reply(request)
            r.update(self.rows[i][1])
            return r
        if cmd == CMD["CMD_SETOBJ"]:
            row = self.rows[i][1]
            fields = _object_fields(request)
            unset = list(request.get(K_UNSET) or ())
            keys = list(fields.keys()) + unset
            was = {k: row.get(k, _ABSENT) for k in keys}
            row.update(fields)
            for key in unset:
                row.pop(key, None)
            if self.derive:
                self.derive(row)
            changed.append((oid, False))
            now = {k: row.get(k, _ABSENT) for k in keys}
            self._record(_Step(self, lambda: self.put(oid, was), lambda: self.put(oid, now)))
            return make_reply(request)
        if cmd == CMD["CMD_REMOVEOBJ"]:
            after = self.rows[i + 1][0] if i + 1 < len(self.rows) else None
            gone = self.rows.pop(i)[1]
            changed.append((oid, True))
            kept = gone.copy()
            self._record(_Step(self, lambda: self.place(oid, kept.copy(), after), lambda: self.drop(oid)))
            return make_reply(request)
        if cmd == CMD["CMD_MOVEOBJ"]:
            was_before = self.rows[i + 1][0] if i + 1 < len(self.rows) else None
            row = self.rows.pop(i)
            before = request.get(K_NEXTID)
            j = self._index(before) if before is not None else -1
            if before is not None and j < 0:
                self.rows.insert(i, row)
                return make_error(request, ERR["ERROR_UNKNOWNNEXTID"])
            self.rows.insert(j if j >= 0 else len(self.rows), row)
            changed.append((oid, False))
            self._record(_Step(self, lambda: self.move(oid, was_before), lambda: self.move(oid, before)))
            return make_reply(request)
        return make_error(request, ERR["ERROR_NOTIMP"])

    # Undo and redo (history.py): the steps change the rows under the lock and tell
    # the subscribers, as a request's change does.
    def _record(self, step):
        history.of(self.peer).record(step)

    def apply_step(self, change):
        """Runs change() under the lock; it returns [(id, dead)] of the rows it
        changed, which the subscribers are then told of."""
        with self.lock:
            changed = change()
            elements = [self._element(oid, dead) for oid, dead in changed]
        if elements:
            self.notify(elements)

    def place(self, oid, row, before):
        """Puts the row (again) before the row `before`, at the end when that is
        gone; -> the changes."""
        i = self._index(oid)
        if i >= 0:
            self.rows.pop(i)
        j = self._index(before) if before is not None else -1
        self.rows.insert(j if j >= 0 else len(self.rows), [oid, row])
        return [(oid, False)]

    def drop(self, oid):
        i = self._index(oid)
        if i < 0:
            return []
        del self.rows[i]
        return [(oid, True)]

    def move(self, oid, before):
        i = self._index(oid)
        return self.place(oid, self.rows[i][1], before) if i >= 0 else []

    def put(self, oid, fields):
        """Sets the fields (_ABSENT drops one) of a row still there."""
        i = self._index(oid)
        if i < 0:
            return []
        row = self.rows[i][1]
        for k, v in fields.items():
            if v is _ABSENT:
                row.pop(k, None)
            else:
                row[k] = v
        if self.derive:
            self.derive(row)
        return [(oid, False)]

    def _getall(self, request):
        r = make_reply(request)
        if request.get(K_FILTER) == FILTER_DEFAULTS:
            if self.defaults is not None:
                r[K_DEFAULTS] = m2.flatten(self.defaults)
            return r
        rows = self._visible(query.queries_of(request))
        start = 0
        if K_GETALLID in request:
            ids_ = [rid for rid, _ in rows]
            start = ids_.index(request[K_GETALLID]) if request[K_GETALLID] in ids_ else -1
            if start < 0:
                return make_error(request, ERR["ERROR_UNKNOWNID"])
        elif K_COOKIE in request:
            cookie, _ = m2.parse(bytes(request[K_COOKIE]))
            start = cookie.get(ids.make_key(U32, 1), 0)
        limit = request.get(K_MAXOBJS, 0)
        if limit and len(rows) > limit:
            return make_error(request, ERR["ERROR_TOOMUCH"])
        page = rows[start:start + self.page]
        r[K_OBJS] = [m2.flatten(m) for _, m in page]
        r[K_OBJ_COUNT] = len(rows)
        end = start + len(page)
        if end < len(rows):
            if self.getall_form == "cookie":
                cookie = m2.Message()
                cookie[ids.make_key(U32, 1)] = end
                r[K_COOKIE] = m2.flatten(cookie)
            else:
                r[K_GETALLID] = rows[end][0]
        return r

    def state(self):
        with self.lock:
            return {"subscribers": [{"conn": c, "to": s["to"], "credit": s["credit"],
                                     "queries": len(s.get("queries") or [])}
                                    for c, s in self.subscribers.items()],
                    "credit_returned": self.credit_returned, "rows": len(self.rows)}


_ABSENT = object()  # a field the row did not have


class _Step:
    """A change of a table as history.py keeps it: `back` and `again` change the rows
    and return [(id, dead)], as a request's change is told."""

    def __init__(self, table, back, again):
        self.table, self.back, self.again = table, back, again

    def undo(self):
        self.table.apply_step(self.back)

    def redo(self):
        self.table.apply_step(self.again)


def tables(peer):
    t = getattr(peer, "tables", None)
    if t is None:
        t = peer.tables = {}
    return t


def _table(peer, req):
    path = tuple(ids.number(x) for x in req["path"])
    t = tables(peer).get(path)
    if t is None:
        raise KeyError("no table at %s" % list(path))
    return t


def control(peer, req):
    """The table commands of the control channel."""
    cmd = req["cmd"]
    if cmd == "table":
        path = [ids.number(x) for x in req["path"]]
        t = Table(peer, path, rows=req.get("rows", ()), start_id=req.get("start_id", 1),
                  page=req.get("page", 100), policies=req.get("policies"),
                  defaults=req.get("defaults"), getall_form=req.get("getall_form", "id"),
                  notify_first=req.get("notify_first", False), ordered=req.get("ordered", False),
                  aliases=req.get("aliases"))
        tables(peer)[tuple(path)] = t
        peer.registry.add(Handler(path, None, fn=t.handle, prefix=True))
        return {"path": path}
    t = _table(peer, req)
    if cmd == "table_rows":
        return {"rows": t.describe_rows()}
    if cmd == "table_notify":
        if req.get("raw"):
            return {"sent": t.notify([], raw=True)}
        elements = [jsonform.to_message(o) for o in req.get("objs", [])]
        for oid in req.get("dead", []):
            e = m2.Message()
            e[K_ID] = int(oid)
            e[K_DEAD] = 1
            elements.append(e)
        with t.lock:
            for e in elements:
                oid = e.get(K_ID)
                i = t._index(oid)
                if e.get(K_DEAD):
                    if i >= 0:
                        del t.rows[i]
                elif i >= 0:
                    t.rows[i][1].update(e)
                elif oid is not None:
                    t.rows.append([oid, e])
        return {"sent": t.notify(elements)}
    if cmd == "table_fail":
        c = ids.number(req["cmd_value"])
        for _ in range(int(req.get("count", 1))):
            t.failures.setdefault(c, []).append((ids.number(req["error"]), req.get("errstr")))
        return {}
    if cmd == "table_state":
        return t.state()
    if cmd == "table_sample":
        oid = int(req["id"])
        add = jsonform.to_message(req.get("add", {}))
        append = jsonform.to_message(req.get("append", {}))
        keep = req.get("keep")
        with t.lock:
            i = t._index(oid)
            if i < 0:
                raise KeyError("no row %s" % oid)
            row = t.rows[i][1]
            for k, v in add.items():
                row[k] = row.get(k, 0) + v
            for k, v in append.items():
                grown = list(row.get(k, [])) + list(v)
                if keep is not None:
                    grown = grown[len(grown) - int(keep):] if len(grown) > int(keep) else grown
                row[k] = grown
            element = t._element(oid)
        return {"sent": t.notify([element])}
    if cmd == "table_move":
        with t.lock:
            i = t._index(int(req["id"]))
            if i < 0:
                raise KeyError("no row %s" % req["id"])
            row = t.rows.pop(i)
            before = req.get("before")
            j = t._index(int(before)) if before is not None else -1
            t.rows.insert(j if j >= 0 else len(t.rows), row)
            element = t._element(row[0])
        return {"sent": t.notify([element])}
    raise KeyError("unknown table command %r" % cmd)
