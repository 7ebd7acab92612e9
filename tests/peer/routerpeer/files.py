"""The router's file service, both ways a client fetches a file.

Channel 2 (the fetcher): each request is one 18-byte message
    [file name: 11 bytes, zero-padded][0][wanted: u16 BE][offset: u32 BE]
and is answered by one message on channel 2: an 18-byte header
    [name: 11 bytes][status: 1 data, 2 error][part length: u16 BE][4 bytes]
followed by the part's data (status 1) or one error-code byte (status 2). A
part of length 0 is the end of the file.

Messages to the path (2, 2) (the reader): command 7 opens (string 1: the file
name; reply STD_ID: the file id), 4 reads (STD_ID, u32 2: the most bytes
wanted; reply raw 3: the data, bool 4: end of file), 5 closes (no reply).

The file-transfer tool uses the same path: 3 opens a router file for reading
(string 1: its full path; then 4 and 5 as above), 1 opens one for writing
(string 1: path, u32 2: size; reply STD_ID), 2 writes (STD_ID, raw 3: at most
32168 bytes, bool 4: the last chunk, which stores the file), 5 on a write id
drops it unstored, 6 makes a folder (string 1). Stored files and folders show
as rows of the router's file list when a table at [72] exists (fields: string
1 "File Name", u32 2 "Size", u32 3 type (5 folder), u32 4 container, string 5
basename). Each write is an event "file_write" {id, length, last}. Control:
"file_get" {name} -> {size, md5, hex (small files)}, "file_tree" -> {files,
folders}, "file_rows" {rows: [{name, size?, folder?, hex?}]} fills the store
and the table at [72] (made when missing) in one go.

Files are put in with the control commands "file" (plain, or made into a
gzip file with the header parts asked for) and "file_glob" (real files); faults (faults.py) spoil
the answers: file_truncate {"at": n} ends every file after n bytes,
file_surplus {"bytes": n} sends n bytes more than a part's length,
file_length {"delta": n} announces a part n bytes longer than the data sent
(negative: shorter), file_zero_part {} announces length 0 before the data,
file_trailer {} spoils the last byte of the gzip CRC, file_read_hold {} keeps
the next read's answer (either way of fetching) until the control command
"file_release", file_error {"code": c}
answers an error, file_short_header {} sends a 17-byte first chunk.
"""
import glob
import gzip
import hashlib
import itertools
import struct
import threading
import zlib

from . import ids, m2
from .handlers import Handler, make_error, make_reply

FILE_CHANNEL = 2
REQUEST_SIZE = 18
HEADER_SIZE = 18
MAX_PART = 0xFFED
PATH = (2, 2)
CMD_OPEN, CMD_READ, CMD_CLOSE = 7, 4, 5
K_ID = ids.make_key(ids.U32, 0xFE0001)
K_NAME = ids.make_key(ids.STRING, 1)
K_WANTED = ids.make_key(ids.U32, 2)
K_DATA = ids.make_key(ids.RAW, 3)
K_EOF = ids.make_key(ids.BOOL, 4)
NOT_FOUND = 2

FAULTS = {"file_read_hold", "file_truncate", "file_surplus", "file_length", "file_zero_part", "file_trailer",
          "file_error", "file_short_header"}


class FileStore:
    def __init__(self):
        self.lock = threading.Lock()
        self.files = {}   # name (bytes) -> (data, part size)
        self.open = {}    # file id -> [name, offset]
        self.writing = {}  # file id -> [name, size, bytearray]
        self.held = []     # (connection, reply) of held reads
        self.folders = set()
        self._ids = itertools.count(1)

    def put(self, name, data, part=MAX_PART):
        with self.lock:
            self.files[name] = (bytes(data), max(1, min(MAX_PART, int(part))))

    def content(self, name, faults):
        """The bytes served for a name (None when unknown), faults applied."""
        with self.lock:
            f = self.files.get(name)
        if f is None:
            return None, MAX_PART
        data, part = f
        if faults.peek("file_trailer") is not None and len(data) >= 8:
            data = data[:-5] + bytes([data[-5] ^ 0x55]) + data[-4:]
        cut = faults.peek("file_truncate")
        if cut is not None:
            data = data[:int(cut.get("at", len(data) // 2))]
        return data, part

    def clear(self):
        with self.lock:
            self.files.clear()
            self.open.clear()
            self.writing.clear()
            self.folders.clear()
            self.held.clear()

    def describe(self):
        with self.lock:
            return [{"name": n.decode("latin-1"), "size": len(d), "part": p}
                    for n, (d, p) in self.files.items()]


def store(peer):
    s = getattr(peer, "file_store", None)
    if s is None:
        s = peer.file_store = FileStore()
    return s


class ChannelFetcherService:
    """The channel-2 side of one connection."""

    def __init__(self, conn):
        self.conn = conn
        self.buf = b""

    def on_chunk(self, chbyte, payload):
        self.buf += payload
        while len(self.buf) >= REQUEST_SIZE:
            req, self.buf = self.buf[:REQUEST_SIZE], self.buf[REQUEST_SIZE:]
            self._request(req)

    def _request(self, req):
        peer = self.conn.peer
        faults = peer.faults
        raw_name = req[:11]
        name = raw_name.split(b"\0", 1)[0]
        wanted, offset = struct.unpack(">HI", req[12:18])
        ev = peer.events.add(self.conn.id, "file_request", name=name.decode("latin-1"),
                             offset=offset, wanted=wanted, terminated=req[11] == 0)
        head = raw_name.ljust(11, b"\0")
        err = faults.take("file_error")
        data, part = store(peer).content(name, faults)
        if err is not None or data is None:
            code = int(err.get("code", NOT_FOUND)) if err is not None else NOT_FOUND
            self.conn.send_chunks(FILE_CHANNEL, head + bytes([2, 0, 0]) + bytes(4) + bytes([code]))
            return
        n = max(0, min(wanted, part, len(data) - offset))
        body = data[offset:offset + n]
        announced = n
        d = faults.take("file_length")
        if d is not None and n:
            announced = max(0, min(0xFFFF, n + int(d.get("delta", 1))))
        if faults.take("file_zero_part") is not None and n:
            announced = 0
        s = faults.take("file_surplus")
        if s is not None and n:
            body += bytes(range(int(s.get("bytes", 1)) % 256))[:int(s.get("bytes", 1))] or b"\0"
        reply = head + bytes([1]) + struct.pack(">H", announced) + bytes(4) + body
        if faults.take("file_short_header") is not None:
            reply = reply[:17]
        peer.events.add(self.conn.id, "file_part", request=ev["seq"], length=announced,
                        sent=len(body))
        if faults.take("file_read_hold") is not None:
            # Sent when the test says "file_release": a download held in the middle.
            conn = self.conn
            with store(peer).lock:
                store(peer).held.append((conn, lambda: conn.send_chunks(FILE_CHANNEL, reply)))
            peer.events.add(self.conn.id, "file_read_held", request=ev["seq"])
            return
        self.conn.send_chunks(FILE_CHANNEL, reply)


def _open(request, conn):
    peer = conn.peer
    name = request.get(K_NAME, b"")
    peer.events.add(conn.id, "file_open", name=name.decode("latin-1"))
    err = peer.faults.take("file_error")
    data, _ = store(peer).content(name, peer.faults)
    if err is not None:
        return [(make_error(request, int(err.get("code", ids.ERRORS["ERROR_FAILED"])),
                            err.get("errstr")), {})]
    if data is None:
        return [(make_error(request, ids.ERRORS["ERROR_FAILED"], "no such file"), {})]
    s = store(peer)
    with s.lock:
        fid = next(s._ids)
        s.open[fid] = [name, 0]
    return [(make_reply(request).set(ids.U32, 0xFE0001, fid), {})]


def _read(request, conn):
    peer = conn.peer
    s = store(peer)
    fid = request.get(K_ID)
    with s.lock:
        entry = s.open.get(fid)
    err = peer.faults.take("file_error")
    if err is not None or entry is None:
        code = int(err.get("code", ids.ERRORS["ERROR_FAILED"])) if err else ids.ERRORS["ERROR_FAILED"]
        return [(make_error(request, code, err.get("errstr") if err else "no such open file"), {})]
    name, offset = entry
    data, _ = s.content(name, peer.faults)
    wanted = request.get(K_WANTED, 0x8000)
    chunk = data[offset:offset + wanted]
    entry[1] = offset + len(chunk)
    eof = entry[1] >= len(data)
    peer.events.add(conn.id, "file_read", id=fid, offset=offset, length=len(chunk), eof=eof)
    r = make_reply(request)
    r[K_DATA] = chunk
    if eof:
        r[K_EOF] = True
    if peer.faults.take("file_read_hold") is not None:
        # Answered when the test says "file_release": a transfer caught in the middle.
        with s.lock:
            s.held.append((conn, r))
        peer.events.add(conn.id, "file_read_held", id=fid)
        return []
    return [(r, {})]


def _close(request, conn):
    fid = request.get(K_ID)
    s = store(conn.peer)
    with s.lock:
        known = s.open.pop(fid, None) is not None
        writing = s.writing.pop(fid, None) is not None
    conn.peer.events.add(conn.id, "file_close", id=fid, known=known or writing, writing=writing)
    return []


# ---- the file-transfer tool's commands ---------------------------------------------

CMD_TOPEN_WRITE, CMD_TWRITE, CMD_TOPEN_READ, CMD_TMKDIR = 1, 2, 3, 6
MAX_CHUNK = 32168
FILES_PATH = (72,)
FOLDER = 5
TOP = 0xFFFFFFFF
K_SIZE = ids.make_key(ids.U32, 2)
K_LAST = ids.make_key(ids.BOOL, 4)


def _row_fields(name, size, folder, container):
    return {"u32:STD_ID": None, "string:1": name, "u32:2": size, "u32:3": FOLDER if folder else 0,
            "u32:4": container, "string:5": name.rsplit("/", 1)[-1]}


def _files_table(peer, make=False):
    from . import objects
    t = objects.tables(peer).get(FILES_PATH)
    if t is None and make:
        objects.control(peer, {"cmd": "table", "path": list(FILES_PATH), "rows": []})
        t = objects.tables(peer).get(FILES_PATH)
    return t


def _show_row(peer, name, size, folder):
    """Adds or updates the row of a stored file or folder in the file list."""
    from . import jsonform
    t = _files_table(peer)
    if t is None:
        return
    parent = name.rsplit("/", 1)[0] if "/" in name else None
    with t.lock:
        container = TOP
        oid = None
        for rid, m in t.rows:
            n = m.get(ids.make_key(ids.STRING, 1), b"")
            n = n.decode("latin-1") if isinstance(n, bytes) else n
            if parent is not None and n == parent:
                container = rid
            if n == name:
                oid = rid
        fields = _row_fields(name, size, folder, container)
        if oid is None:
            oid = t.next_id
            t.next_id += 1
        fields["u32:STD_ID"] = oid
        msg = jsonform.to_message(fields)
        i = t._index(oid)
        if i >= 0:
            t.rows[i][1] = msg
        else:
            t.rows.append([oid, msg])
    t.notify([msg])


def _topen_write(request, conn):
    peer = conn.peer
    name = request.get(K_NAME, b"")
    size = request.get(K_SIZE, 0)
    peer.events.add(conn.id, "file_open_write", name=name.decode("latin-1"), size=size)
    err = peer.faults.take("file_error")
    if err is not None:
        return [(make_error(request, int(err.get("code", ids.ERRORS["ERROR_FAILED"])),
                            err.get("errstr")), {})]
    s = store(peer)
    with s.lock:
        fid = next(s._ids)
        s.writing[fid] = [name, size, bytearray()]
    return [(make_reply(request).set(ids.U32, 0xFE0001, fid), {})]


def _twrite(request, conn):
    peer = conn.peer
    s = store(peer)
    fid = request.get(K_ID)
    data = bytes(request.get(K_DATA, b""))
    last = bool(request.get(K_LAST, False))
    peer.events.add(conn.id, "file_write", id=fid, length=len(data), last=last)
    with s.lock:
        entry = s.writing.get(fid)
    err = peer.faults.take("file_error")
    if err is not None or entry is None or len(data) > MAX_CHUNK:
        with s.lock:
            s.writing.pop(fid, None)
        why = err.get("errstr") if err else ("no such open file" if entry is None else "chunk too long")
        code = int(err.get("code", ids.ERRORS["ERROR_FAILED"])) if err else ids.ERRORS["ERROR_FAILED"]
        return [(make_error(request, code, why), {})]
    entry[2] += data
    if last:
        with s.lock:
            s.writing.pop(fid, None)
        s.put(entry[0], bytes(entry[2]))
        _show_row(peer, entry[0].decode("latin-1"), len(entry[2]), False)
    return [(make_reply(request), {})]


def _tmkdir(request, conn):
    peer = conn.peer
    name = request.get(K_NAME, b"").decode("latin-1")
    peer.events.add(conn.id, "file_mkdir", name=name)
    s = store(peer)
    with s.lock:
        s.folders.add(name)
    _show_row(peer, name, 0, True)
    return []


def builtin_handlers():
    return [Handler(PATH, CMD_OPEN, fn=_open, builtin=True),
            Handler(PATH, CMD_TOPEN_READ, fn=_open, builtin=True),
            Handler(PATH, CMD_READ, fn=_read, builtin=True),
            Handler(PATH, CMD_CLOSE, fn=_close, builtin=True),
            Handler(PATH, CMD_TOPEN_WRITE, fn=_topen_write, builtin=True),
            Handler(PATH, CMD_TWRITE, fn=_twrite, builtin=True),
            Handler(PATH, CMD_TMKDIR, fn=_tmkdir, builtin=True)]


def gzip_file(plain, header=(), mtime=0):
    """A gzip file (RFC 1952) of plain with the optional header parts named in
    header: "extra", "name", "comment", "hcrc"."""
    flags = 0
    rest = b""
    if "extra" in header:
        flags |= 0x04
        extra = b"RV" + struct.pack("<H", 3) + b"abc"
        rest += struct.pack("<H", len(extra)) + extra
    if "name" in header:
        flags |= 0x08
        rest += b"descriptors.json\0"
    if "comment" in header:
        flags |= 0x10
        rest += b"packed by the test router\0"
    head = b"\x1f\x8b\x08" + bytes([flags | (0x02 if "hcrc" in header else 0)])
    head += struct.pack("<I", mtime) + b"\x00\x03" + rest
    if "hcrc" in header:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = c.compress(plain) + c.flush()
    data = head + body + struct.pack("<II", zlib.crc32(plain), len(plain) & 0xFFFFFFFF)
    # The reference inflater must read it back, or the test would prove nothing.
    assert gzip.decompress(data) == plain
    return data


def _described(name, data, gz):
    out = {"name": name, "size": len(data), "md5": hashlib.md5(data).hexdigest()}
    if gz:
        plain = gzip.decompress(data)
        out.update(plain_size=len(plain), plain_md5=hashlib.md5(plain).hexdigest())
    return out


def control(peer, cmd, req):
    """The control commands of the file service, None for any other."""
    if cmd == "file":
        if "hex" in req:
            data = bytes.fromhex(req["hex"])
        elif "path" in req:
            with open(req["path"], "rb") as f:
                data = f.read()
        else:
            data = req.get("text", "").encode("utf-8")
        gz = "gzip" in req
        if gz and req["gzip"] is not None:
            data = gzip_file(data, req["gzip"])
        part = req.get("part", MAX_PART)
        if part == "trailer_split":
            part = len(data) - 4  # the last part begins inside the trailer
        store(peer).put(req["name"].encode("latin-1"), data, part)
        return _described(req["name"], data, gz)
    if cmd == "file_glob":
        found = []
        skip = int(req.get("skip", 0))
        for path in sorted(glob.glob(req["pattern"])):
            if len(found) >= int(req.get("limit", 5)):
                break
            with open(path, "rb") as f:
                data = f.read()
            if len(data) > int(req.get("max_size", 1 << 20)):
                continue
            if skip > 0:
                skip -= 1
                continue
            name = "%s%d.gz" % (req.get("prefix", "doc"), len(found))
            store(peer).put(name.encode("latin-1"), data, req.get("part", MAX_PART))
            d = _described(name, data, True)
            d["path"] = path
            found.append(d)
        out = {"files": found}
        if len(found) == 1:
            out.update(found[0])  # one file: its members at the top as well
        return out
    if cmd == "files":
        return {"files": store(peer).describe()}
    if cmd == "file_get":
        s = store(peer)
        with s.lock:
            f = s.files.get(req["name"].encode("latin-1"))
        if f is None:
            return {"found": False}
        out = {"found": True, "size": len(f[0]), "md5": hashlib.md5(f[0]).hexdigest()}
        if len(f[0]) <= 4096:
            out["hex"] = f[0].hex()
        return out
    if cmd == "file_release":
        s = store(peer)
        with s.lock:
            held, s.held = s.held, []
        for conn, r in held:
            if callable(r):
                r()
            else:
                conn.secure.send_message(r)
        return {"released": len(held)}
    if cmd == "file_tree":
        s = store(peer)
        with s.lock:
            return {"files": sorted(n.decode("latin-1") for n in s.files),
                    "folders": sorted(s.folders)}
    if cmd == "file_rows":
        # Folders before their files, so each row finds its container.
        t = _files_table(peer, make=True)
        for r in req.get("rows", []):
            name = r["name"]
            if r.get("folder"):
                with store(peer).lock:
                    store(peer).folders.add(name)
                _show_row(peer, name, 0, True)
                continue
            data = bytes.fromhex(r["hex"]) if "hex" in r else bytes(
                (i * 7 + len(name)) & 0xFF for i in range(int(r.get("size", 0))))
            store(peer).put(name.encode("latin-1"), data)
            _show_row(peer, name, len(data), False)
        return {"rows": t.describe_rows()}
    return None


def reset(peer):
    store(peer).clear()
